import { mount } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { postVideoStor } from '@/app/videoState';
import { audioPlayer } from '@/media/audioPlayer';
import SimpleVideoPlayer from './SimpleVideoPlayer.vue';

describe('SimpleVideoPlayer', () => {
  afterEach(() => {
    postVideoStor.isMutedGlobal = true;
    postVideoStor.visible_video_post_index = 0;
    audioPlayer.videoMuted = true;
  });

  it('plays one mp4 source, looping, muted, with metadata preload by default', () => {
    const wrapper = mount(SimpleVideoPlayer, { props: { url: 'https://media.example/v.mp4' } });
    const video = wrapper.get('video').element as HTMLVideoElement;
    expect(wrapper.get('source').attributes()).toMatchObject({ src: 'https://media.example/v.mp4', type: 'video/mp4' });
    expect(video.loop).toBe(true);
    expect(video.muted).toBe(true);
    expect(video.autoplay).toBe(true);
    expect(video.getAttribute('preload')).toBe('metadata');
    expect(video.hasAttribute('poster')).toBe(false);
  });

  it('playing makes its row the playing row; unmuting turns the page-wide mute off', async () => {
    const wrapper = mount(SimpleVideoPlayer, { props: { url: 'v.mp4', index_post: 6 } });
    const video = wrapper.get('video');
    await video.trigger('play');
    expect(postVideoStor.visible_video_post_index).toBe(6);
    (video.element as HTMLVideoElement).muted = false;
    await video.trigger('volumechange');
    expect(postVideoStor.isMutedGlobal).toBe(false);
    expect(audioPlayer.videoMuted).toBe(false);
  });
});
