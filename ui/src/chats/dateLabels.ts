// Date labels as the core formats them. A label that is a time of day (today's messages) is not
// shown as the floating date.
const clock = /^\s*\d{1,2}[:.]\d{2}(\s*[AP]M)?\s*$|\b[AP]M\b/i;

export function isClockLabel(label: string): boolean {
  return label.trim() === '' || clock.test(label);
}
