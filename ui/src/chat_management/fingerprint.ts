// A key fingerprint as people read it aloud or compare it: upper case, in groups of four.
export function readableFingerprint(fingerprint: string): string {
  const compact = fingerprint.replace(/[\s:]/g, '').toUpperCase();
  return compact.match(/.{1,4}/g)?.join(' ') ?? '';
}
