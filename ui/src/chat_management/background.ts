// A chat's local background as the conversation draws it: a value holding an https link is an
// image (no repeat, cover, centred), anything else non-empty a colour.
export function backgroundStyle(value: string): Record<string, string> {
  if (value === '') {
    return {};
  }
  if (value.includes('https://')) {
    return {
      backgroundImage: `url(${JSON.stringify(value)})`,
      backgroundRepeat: 'no-repeat',
      backgroundSize: 'cover',
      backgroundPosition: 'center',
    };
  }
  return { backgroundColor: value };
}
