// The composer's attachment and voice icons as inline SVG data (Ionic's ion-icon takes them as
// `icon`), so nothing is fetched.
const svg = (body: string) =>
  `data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 512 512'>${body}</svg>`;
const stroke = "fill='none' stroke='currentColor' stroke-linecap='round' stroke-linejoin='round' stroke-width='36'";

export const attachIcon = svg(`<path ${stroke} d='M216 176v176a40 40 0 0 0 80 0V136a72 72 0 0 0-144 0v216a104 104 0 0 0 208 0V176'/>`);
export const micIcon = svg(`<rect ${stroke} x='176' y='48' width='160' height='256' rx='80'/><path ${stroke} d='M112 224v16a144 144 0 0 0 288 0v-16M256 384v80M192 464h128'/>`);
export const stopIcon = svg("<rect fill='currentColor' x='128' y='128' width='256' height='256' rx='32'/>");
export const binIcon = svg(`<path ${stroke} d='M112 112l20 320c1 18 15 32 33 32h182c18 0 32-14 33-32l20-320M80 112h352M192 112V72h128v40'/>`);
export const chatIcon = svg(`<path ${stroke} d='M87 393c-12 0-18-15-9-23 28-25 33-53 33-70-43-33-63-73-63-112C48 103 141 40 256 40s208 63 208 148-93 148-208 148c-31 0-60-5-86-13-27 30-61 70-83 70z'/>`);
