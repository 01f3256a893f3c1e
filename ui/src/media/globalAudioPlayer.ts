// The app-wide voice player's state (`globalAudioPlayer`): which voice message plays, where (a
// bubble's player in charge, or the app-wide player at the bottom of the app), at what time and
// whether it is paused. Bubble players and the app-wide player follow this state; the hand-over
// rules are the functions below.
import { reactive, watch } from 'vue';
import { audioPlayer } from './audioPlayer';

/** The message (and slide) a voice file belongs to. */
export interface PlayingMessage {
  chatId: string;
  messageId: number;
  slide: number;
}

export const globalAudioPlayer = reactive({
  /** The link playing; empty: nothing. */
  url: '',
  currentTime: 0,
  message: null as PlayingMessage | null,
  /** The key of the bubble player in charge (page path, row, slide, chat and message). */
  key: '',
  /** The bubble in charge is among the conversation's visible rows. */
  bubbleInView: false,
  /** A bubble plays; false: the app-wide player does. */
  bubbleInCharge: false,
  paused: true,
  /** The app-wide player is hidden (on the create, call and edit pages). */
  hidden: false,
});

export type GlobalAudioPlayer = typeof globalAudioPlayer;

/** Play pressed in a bubble: it takes charge; every other player stops. */
export function takeCharge(url: string, key: string, message: PlayingMessage | null, currentTime: number): void {
  Object.assign(globalAudioPlayer, { url, key, message, currentTime, bubbleInView: true, bubbleInCharge: true, paused: false, hidden: false });
}

/** Whether the bubble with `key` is the player in charge. */
export const bubbleInCharge = (key: string): boolean =>
  globalAudioPlayer.url !== '' && globalAudioPlayer.bubbleInCharge && globalAudioPlayer.key === key;

/** Whether the app-wide player is the one playing (or paused) and shown. */
export const appWideInCharge = (): boolean => globalAudioPlayer.url !== '' && !globalAudioPlayer.bubbleInCharge;

/** Playback moves from the bubble to the app-wide player at the current time. */
export function moveToAppWide(): void {
  if (globalAudioPlayer.url === '') {
    return;
  }
  globalAudioPlayer.bubbleInView = false;
  globalAudioPlayer.bubbleInCharge = false;
}

/**
 * The conversation's visible rows changed (their messages, in `chatId`): the playing message's
 * bubble takes over when it is among them, else the app-wide player goes on.
 */
export function visibleMessagesChanged(chatId: string, messageIds: readonly number[]): void {
  const message = globalAudioPlayer.message;
  if (globalAudioPlayer.url === '' || !message || message.chatId !== chatId) {
    return;
  }
  const inView = messageIds.includes(message.messageId);
  globalAudioPlayer.bubbleInView = inView;
  globalAudioPlayer.bubbleInCharge = inView && globalAudioPlayer.key !== '';
  if (inView) {
    globalAudioPlayer.hidden = false;
  }
}

/** The close button, or a page where voice messages stop: nothing plays and nothing is kept. */
export function closeAudio(): void {
  Object.assign(globalAudioPlayer, { url: '', currentTime: 0, message: null, key: '', bubbleInView: false, bubbleInCharge: false, paused: true, hidden: false });
}

/** The step after a navigation, as the core decides it for the new path. */
export function applyNavigationStep(step: 'keep' | 'pauseHide' | 'close'): void {
  if (globalAudioPlayer.url === '') {
    return;
  }
  if (step === 'close') {
    closeAudio();
    return;
  }
  moveToAppWide();
  if (step === 'pauseHide') {
    globalAudioPlayer.paused = true;
    globalAudioPlayer.hidden = true;
  } else {
    globalAudioPlayer.hidden = false;
  }
}

/** A bubble player in charge went (its row left the list): the app-wide player goes on. */
export function bubbleGone(key: string): void {
  if (bubbleInCharge(key)) {
    moveToAppWide();
  }
}

/** A video started playing with sound: the voice player in charge, bubble or app-wide, pauses. */
export function videoSoundStarted(): void {
  if (globalAudioPlayer.url !== '') {
    globalAudioPlayer.paused = true;
  }
}

// A video's player turned its sound on (the flag the video players set).
watch(
  () => audioPlayer.videoMuted,
  (muted) => {
    if (!muted) {
      videoSoundStarted();
    }
  },
);
