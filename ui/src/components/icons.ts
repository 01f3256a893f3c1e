// Icons as inline SVG data (Ionic's ion-icon takes them as `icon`), so nothing is fetched.
const svg = (body: string) =>
  `data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 512 512'>${body}</svg>`;

const stroke = "fill='none' stroke='currentColor' stroke-linecap='round' stroke-linejoin='round' stroke-width='48'";

export const backIcon = svg(`<path ${stroke} d='M328 112 184 256l144 144'/>`);
export const closeIcon = svg(`<path ${stroke} d='M368 368 144 144m224 0L144 368'/>`);
export const playIcon = svg("<path fill='currentColor' d='M133 440a35 35 0 0 1-35-35V107a35 35 0 0 1 53-30l256 149a35 35 0 0 1 0 60L151 435a35 35 0 0 1-18 5z'/>");
