// Standard Base64 of raw bytes, written straight from the bytes (no binary string in between: a
// 2 MiB slice is encoded in one pass).
const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const codes = Uint8Array.from(alphabet, (char) => char.charCodeAt(0));
const decoder = new TextDecoder('ascii');

export function bytesToBase64(bytes: Uint8Array): string {
  const out = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
  let at = 0;
  let index = 0;
  for (; index + 2 < bytes.length; index += 3) {
    const triple = ((bytes[index] ?? 0) << 16) | ((bytes[index + 1] ?? 0) << 8) | (bytes[index + 2] ?? 0);
    out[at++] = codes[(triple >> 18) & 63] ?? 0;
    out[at++] = codes[(triple >> 12) & 63] ?? 0;
    out[at++] = codes[(triple >> 6) & 63] ?? 0;
    out[at++] = codes[triple & 63] ?? 0;
  }
  const rest = bytes.length - index;
  if (rest > 0) {
    const triple = ((bytes[index] ?? 0) << 16) | (rest === 2 ? (bytes[index + 1] ?? 0) << 8 : 0);
    out[at++] = codes[(triple >> 18) & 63] ?? 0;
    out[at++] = codes[(triple >> 12) & 63] ?? 0;
    out[at++] = rest === 2 ? (codes[(triple >> 6) & 63] ?? 0) : 61;
    out[at++] = 61;
  }
  return decoder.decode(out);
}
