// Standard Base64 of raw bytes, built in pieces: a 2 MiB slice spread into one String.fromCharCode
// call would overflow the call stack.
const piece = 0x8000;

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let start = 0; start < bytes.length; start += piece) {
    binary += String.fromCharCode(...bytes.subarray(start, start + piece));
  }
  return btoa(binary);
}
