// The address of the presentation video is a build setting (VITE_PRESENTATION_VIDEO_URL). Only an
// https address is embedded; anything else means there is no video.
export function presentationVideoUrl(setting: string | undefined): string | null {
  if (!setting) {
    return null;
  }
  try {
    const url = new URL(setting);
    return url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}
