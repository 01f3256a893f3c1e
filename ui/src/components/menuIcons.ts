// Outline icons of the menus, inline so nothing is fetched.
const icon = (body: string) =>
  `data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 512 512'><g fill='none' stroke='currentColor' stroke-linecap='round' stroke-linejoin='round' stroke-width='32'>${body}</g></svg>`;

export const menuIcons = {
  menu: icon("<path d='M80 160h352M80 256h352M80 352h352'/>"),
  timeline: icon("<rect x='64' y='64' width='384' height='384' rx='48'/><path d='M144 176h224M144 256h224M144 336h144'/>"),
  events: icon("<rect x='48' y='80' width='416' height='384' rx='48'/><path d='M128 48v64M384 48v64M48 176h416'/>"),
  chats: icon("<path d='M87 388c-24-30-39-70-39-110 0-104 93-190 208-190s208 86 208 190-93 190-208 190c-30 0-59-6-85-17l-84 29z'/>"),
  blogs: icon("<path d='M368 415H144a48 48 0 0 1-48-48V96h272v319zM368 160h48v207a48 48 0 0 1-48 48M160 160h144M160 240h144M160 320h96'/>"),
  moments: icon("<circle cx='256' cy='256' r='192'/><path d='M216 176l112 80-112 80z'/>"),
  contacts: icon("<circle cx='256' cy='176' r='80'/><path d='M96 432c0-88 72-144 160-144s160 56 160 144'/>"),
  calls: icon("<path d='M451 374c-15-16-53-40-72-49-24-12-26-13-45 1-13 9-21 18-36 15s-48-21-77-50-47-63-50-77 6-23 15-36c13-19 12-21 1-45-9-19-33-57-49-72-17-17-17-14-28-9a160 160 0 0 0-26 14c-16 11-25 20-31 33s-9 43 23 100 54 86 100 132 82 68 134 97c64 36 89 29 102 23s22-15 33-31a160 160 0 0 0 14-26c5-11 8-11-9-28z'/>"),
};
