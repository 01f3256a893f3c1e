// The app-wide audio player's flag that a video has sound (voice playback pauses for it).
import { reactive } from 'vue';

export const audioPlayer = reactive({
  videoMuted: true,
});
