// The hand-over of a playing voice message between its bubble and the app-wide player.
import { nextTick } from 'vue';
import { beforeEach, describe, expect, it } from 'vitest';
import { audioPlayer } from './audioPlayer';
import {
  appWideInCharge,
  applyNavigationStep,
  bubbleGone,
  bubbleInCharge,
  closeAudio,
  globalAudioPlayer,
  takeCharge,
  videoSoundStarted,
  visibleMessagesChanged,
} from './globalAudioPlayer';

const message = { chatId: '7', messageId: 42, slide: 1 };
const key = '/chats/chat/7 3/1_message_7_42';

describe('app-wide voice player', () => {
  beforeEach(() => {
    closeAudio();
    audioPlayer.videoMuted = true;
  });

  it('play in a bubble puts it in charge, and a second bubble takes over from the first', () => {
    takeCharge('https://m/a.wav', key, message, 0);
    expect(bubbleInCharge(key)).toBe(true);
    expect(appWideInCharge()).toBe(false);
    takeCharge('https://m/b.wav', 'other', { ...message, messageId: 43 }, 0);
    expect(bubbleInCharge(key)).toBe(false);
    expect(bubbleInCharge('other')).toBe(true);
    expect(globalAudioPlayer.url).toBe('https://m/b.wav');
  });

  it('follows the visible rows: out of view the app-wide player goes on at the time, back in view the bubble', () => {
    takeCharge('https://m/a.wav', key, message, 0);
    globalAudioPlayer.currentTime = 12.5;
    visibleMessagesChanged('7', [40, 41]);
    expect(appWideInCharge()).toBe(true);
    expect(globalAudioPlayer).toMatchObject({ bubbleInView: false, currentTime: 12.5, paused: false });
    visibleMessagesChanged('7', [41, 42]);
    expect(bubbleInCharge(key)).toBe(true);
    expect(globalAudioPlayer.bubbleInView).toBe(true);
  });

  it('ignores the rows of another chat and a stop with nothing playing', () => {
    takeCharge('https://m/a.wav', key, message, 0);
    visibleMessagesChanged('8', []);
    expect(bubbleInCharge(key)).toBe(true);
    closeAudio();
    visibleMessagesChanged('7', [42]);
    expect(globalAudioPlayer.url).toBe('');
  });

  it.each([
    ['keep', { url: 'https://m/a.wav', bubbleInCharge: false, paused: false, hidden: false }],
    ['pauseHide', { url: 'https://m/a.wav', bubbleInCharge: false, paused: true, hidden: true }],
    ['close', { url: '', bubbleInCharge: false, paused: true, hidden: false, key: '', message: null }],
  ] as const)('after navigating: %s', (step, expected) => {
    takeCharge('https://m/a.wav', key, message, 3);
    applyNavigationStep(step);
    expect(globalAudioPlayer).toMatchObject(expected);
  });

  it('a bubble that leaves the list hands over; one not in charge changes nothing', () => {
    takeCharge('https://m/a.wav', key, message, 0);
    bubbleGone('other');
    expect(bubbleInCharge(key)).toBe(true);
    bubbleGone(key);
    expect(appWideInCharge()).toBe(true);
  });

  it('a video with sound pauses the voice player in charge, bubble or app-wide', async () => {
    takeCharge('https://m/a.wav', key, message, 0);
    videoSoundStarted();
    expect(globalAudioPlayer.paused).toBe(true);
    globalAudioPlayer.paused = false;
    visibleMessagesChanged('7', []);
    audioPlayer.videoMuted = false;
    await nextTick();
    expect(globalAudioPlayer.paused).toBe(true);
  });
});
