// The voice players follow the app-wide state: play in one bubble stops the others, a bubble that
// leaves hands its time to the app-wide player, a video with sound pauses whichever plays, and the
// waveform is a keyboard slider over the time.
import { IonicVue } from '@ionic/vue';
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppI18n } from '@/app/i18n';
import { closeAudio, globalAudioPlayer, videoSoundStarted } from '@/media/globalAudioPlayer';
import GlobalAudioPlayer from './GlobalAudioPlayer.vue';
import SimpleAudioPlayer from './SimpleAudioPlayer.vue';

vi.mock('@/media/decodedPeaks', () => ({ samplesOf: async () => new Float32Array(0) }));

// jsdom plays nothing: play and pause only flip the element's paused flag and tell its listeners.
const playing = new WeakSet<HTMLMediaElement>();
function stubMedia(): void {
  vi.spyOn(HTMLMediaElement.prototype, 'paused', 'get').mockImplementation(function (this: HTMLMediaElement) {
    return !playing.has(this);
  });
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockImplementation(async function (this: HTMLMediaElement) {
    playing.add(this);
    this.dispatchEvent(new Event('play'));
  });
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(function (this: HTMLMediaElement) {
    if (playing.delete(this)) {
      this.dispatchEvent(new Event('pause'));
    }
  });
  vi.spyOn(HTMLMediaElement.prototype, 'duration', 'get').mockReturnValue(60);
}

const mountPlayer = (key: string, messageId: number) =>
  mount(SimpleAudioPlayer, {
    props: { url: `https://media.test/${messageId}.wav`, playerKey: key, message: { chatId: '7', messageId, slide: 0 } },
    global: { plugins: [IonicVue, createAppI18n()] },
    attachTo: document.body,
  });
const audioOf = (wrapper: ReturnType<typeof mountPlayer>) => wrapper.get('audio').element as HTMLAudioElement;

enableAutoUnmount(afterEach);

describe('voice players', () => {
  beforeEach(() => {
    closeAudio();
    stubMedia();
  });
  afterEach(() => {
    vi.restoreAllMocks();
    document.body.innerHTML = '';
  });

  it('play in one bubble stops the one playing before', async () => {
    const first = mountPlayer('k1', 1);
    const second = mountPlayer('k2', 2);
    await first.get('[data-testid="audio-play"]').trigger('click');
    await flushPromises();
    expect(audioOf(first).paused).toBe(false);
    expect(first.find('[data-testid="audio-pause"]').exists()).toBe(true);
    await second.get('[data-testid="audio-play"]').trigger('click');
    await flushPromises();
    expect(audioOf(first).paused).toBe(true);
    expect(audioOf(second).paused).toBe(false);
    expect(globalAudioPlayer).toMatchObject({ key: 'k2', url: 'https://media.test/2.wav', bubbleInCharge: true });
  });

  it('a bubble that leaves hands over to the app-wide player at its time; a video with sound pauses it', async () => {
    const bubble = mountPlayer('k1', 1);
    const appWide = mount(GlobalAudioPlayer, { global: { plugins: [IonicVue, createAppI18n()] }, attachTo: document.body });
    await bubble.get('[data-testid="audio-play"]').trigger('click');
    await flushPromises();
    expect(appWide.find('[data-testid="global-audio-player"]').exists()).toBe(false);
    const element = audioOf(bubble);
    element.currentTime = 17;
    element.dispatchEvent(new Event('timeupdate'));
    bubble.unmount();
    await flushPromises();
    const player = appWide.get('[data-testid="global-audio-player"] audio').element as HTMLAudioElement;
    expect(player.currentTime).toBe(17);
    expect(player.paused).toBe(false);
    videoSoundStarted();
    await flushPromises();
    expect(player.paused).toBe(true);
    await appWide.get('[data-testid="global-audio-close"]').trigger('click');
    await flushPromises();
    expect(globalAudioPlayer.url).toBe('');
    expect(appWide.find('[data-testid="global-audio-player"]').exists()).toBe(false);
  });

  it('the waveform is a slider: arrow keys, Home and End move the time', async () => {
    const wrapper = mountPlayer('k1', 1);
    audioOf(wrapper).dispatchEvent(new Event('loadedmetadata'));
    await flushPromises();
    const wave = wrapper.get('[data-testid="audio-wave"]');
    expect(wave.attributes()).toMatchObject({ role: 'slider', tabindex: '0', 'aria-valuemax': '60' });
    await wave.trigger('keydown', { key: 'ArrowRight' });
    expect(audioOf(wrapper).currentTime).toBe(5);
    await wave.trigger('keydown', { key: 'End' });
    expect(wave.attributes('aria-valuenow')).toBe('60');
    await wave.trigger('keydown', { key: 'Home' });
    expect(wrapper.get('[data-testid="audio-time"]').text()).toBe('00:00 / 01:00');
  });
});
