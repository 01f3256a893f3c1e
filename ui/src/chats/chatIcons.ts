// The chat screens' icons as inline SVG data (Ionic's ion-icon takes them as `icon`), so nothing is
// fetched.
const svg = (body: string) =>
  `data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 512 512'>${body}</svg>`;
const stroke = "fill='none' stroke='currentColor' stroke-linecap='round' stroke-linejoin='round' stroke-width='40'";

export const addIcon = svg(`<path ${stroke} d='M256 112v288M400 256H112'/>`);
export const searchIcon = svg(`<circle ${stroke} cx='221' cy='221' r='141'/><path ${stroke} d='M338 338l106 106'/>`);
export const callIcon = svg(`<path ${stroke} d='M451 374c-15-16-52-38-70-47-23-11-25-12-43 1-12 9-20 17-34 14s-44-20-71-46-43-57-46-71 5-22 14-34c12-18 12-20 1-43-8-18-31-55-47-70-17-17-17-14-28-9a160 160 0 0 0-26 14c-16 11-25 20-31 33s-9 43 22 99 53 85 98 130 80 69 131 98c63 35 87 28 100 22s22-15 33-31a160 160 0 0 0 14-26c5-11 8-11-9-28z'/>`);
export const starIcon = svg("<path fill='currentColor' d='M394 480a16 16 0 0 1-9-3L256 383l-129 94a16 16 0 0 1-25-18l51-149-131-90a16 16 0 0 1 9-29h161l49-148a16 16 0 0 1 30 0l49 149h161a16 16 0 0 1 9 29l-131 89 51 149a16 16 0 0 1-15 21z'/>");
export const pinIcon = svg(`<path ${stroke} d='M336 96l80 80-64 64 16 96-64 64-96-96-96 96m32-224 96-96 96 96'/>`);
export const checkIcon = svg(`<path ${stroke} d='M416 128 192 384l-96-96'/>`);
export const readIcon = svg(`<path ${stroke} d='M464 128 240 384l-96-96M48 288l96 96m224-256L232 284'/>`);
export const deletedIcon = svg(`<path ${stroke} d='M112 112l20 320c1 18 15 32 33 32h182c18 0 32-14 33-32l20-320M80 112h352M192 112V72h128v40'/>`);
export const mediaIcon = svg(`<rect ${stroke} x='48' y='80' width='416' height='352' rx='48'/><circle ${stroke} cx='336' cy='176' r='32'/><path ${stroke} d='M48 352l112-96 96 96 64-48 144 112'/>`);
export const personIcon = svg("<circle fill='currentColor' cx='256' cy='176' r='96'/><path fill='currentColor' d='M256 304c-96 0-192 48-192 128v32h384v-32c0-80-96-128-192-128z'/>");
export const savedIcon = svg("<path fill='currentColor' d='M400 480a16 16 0 0 1-10-3l-134-104-134 104a16 16 0 0 1-26-13V64a48 48 0 0 1 48-48h224a48 48 0 0 1 48 48v400a16 16 0 0 1-16 16z'/>");
export const sendIcon = svg("<path fill='currentColor' d='M476 3 12 204a16 16 0 0 0 1 30l123 45 45 124a16 16 0 0 0 30 2L509 36a25 25 0 0 0-33-33zM160 256 398 112 215 317z'/>");
export const emojiIcon = svg(`<circle ${stroke} cx='256' cy='256' r='208'/><circle fill='currentColor' cx='184' cy='208' r='32'/><circle fill='currentColor' cx='328' cy='208' r='32'/><path ${stroke} d='M160 304c24 48 56 72 96 72s72-24 96-72'/>`);
export const formatIcon = svg(`<path ${stroke} d='M96 432h320M160 336l96-256 96 256M192 256h128'/>`);
export const expandIcon = svg(`<path ${stroke} d='M304 96h112v112M208 416H96V304M416 96 288 224M96 416l128-128'/>`);
export const downIcon = svg(`<path ${stroke} d='M112 184l144 144 144-144'/>`);
export const lockIcon = svg(`<rect ${stroke} x='96' y='224' width='320' height='256' rx='48'/><path ${stroke} d='M160 224v-64a96 96 0 0 1 192 0v64'/>`);
export const failedIcon = svg(`<circle ${stroke} cx='256' cy='256' r='208'/><path ${stroke} d='M256 144v144'/><circle fill='currentColor' cx='256' cy='360' r='24'/>`);
export const menuIcon = svg("<circle fill='currentColor' cx='256' cy='112' r='40'/><circle fill='currentColor' cx='256' cy='256' r='40'/><circle fill='currentColor' cx='256' cy='400' r='40'/>");
export const filterIcon = svg(`<path ${stroke} d='M48 128h416M112 256h288M208 384h96'/>`);
