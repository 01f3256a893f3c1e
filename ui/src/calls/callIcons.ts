// The call screens' icons as inline SVG data (Ionic's ion-icon takes them as `icon`), so nothing is
// fetched: one per call type and the call screen header's direction icons.
import type { CallRow } from '@/core/calls';

const svg = (body: string) =>
  `data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 512 512'>${body}</svg>`;
const stroke = "fill='none' stroke='currentColor' stroke-linecap='round' stroke-linejoin='round' stroke-width='40'";

export const upIcon = svg(`<path ${stroke} d='M112 244l144-144 144 144M256 120v292'/>`);
export const downIcon = svg(`<path ${stroke} d='M112 268l144 144 144-144M256 392V100'/>`);
export const shuffleIcon = svg(`<path ${stroke} d='M400 304l48 48-48 48M400 112l48 48-48 48M64 352h85a96 96 0 0 0 80-43l58-106a96 96 0 0 1 80-43h115M64 160h85a96 96 0 0 1 80 43l11 20m47 86a96 96 0 0 0 80 43h115'/>`);
const phone =
  "M451 374c-15-16-52-38-70-47-23-11-25-12-43 1-12 9-20 17-34 14s-44-20-71-46-43-57-46-71 5-22 14-34c12-18 12-20 1-43-8-18-31-55-47-70-17-17-17-14-28-9a160 160 0 0 0-26 14c-16 11-25 20-31 33s-9 43 22 99 53 85 98 130 80 69 131 98c63 35 87 28 100 22s22-15 33-31a160 160 0 0 0 14-26c5-11 8-11-9-28z";
export const callIcon = svg(`<path ${stroke} d='${phone}'/>`);

export const kindIcons: Record<CallRow['kind'], string> = {
  active: callIcon,
  incoming: svg(`<path ${stroke} d='M400 112 128 384M128 176v208h208'/>`),
  missed: svg(`<path ${stroke} d='M80 160l176 176 176-176M80 160h96M80 160v96'/>`),
  outgoing: svg(`<path ${stroke} d='M112 400 384 128M176 128h208v208'/>`),
  dropped: svg(`<path ${stroke} d='${phone}'/><path ${stroke} d='M320 64l128 128M448 64 320 192'/>`),
};
