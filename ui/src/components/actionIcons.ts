// The "more actions" icon of lists and headers, as inline SVG data like the shared icons.
export const moreIcon =
  "data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 512 512'>" +
  "<circle cx='256' cy='256' r='40' fill='currentColor'/><circle cx='256' cy='112' r='40' fill='currentColor'/>" +
  "<circle cx='256' cy='400' r='40' fill='currentColor'/></svg>";
