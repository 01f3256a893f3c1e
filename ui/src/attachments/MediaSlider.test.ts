// A bubble's media: one slide at a time with labelled arrows, each kind drawn as it should be,
// the upload's progress or the others' notice, the failed upload's retry, and the image viewer
// that keeps the focus and closes with Escape.
import { IonicVue } from '@ionic/vue';
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppI18n } from '@/app/i18n';
import { fakeCore } from '@/core/fakeCore.testing';
import type { MediaView } from '@/core/messages';
import { message } from '@/chats/testRows.testing';
import MediaSlider from './MediaSlider.vue';
import { onUploadProgress } from './uploadProgress';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));
vi.mock('@/media/decodedPeaks', () => ({ samplesOf: async () => new Float32Array(0) }));

const item = (id: string, fields: Partial<MediaView> = {}): MediaView => ({
  id,
  kind: 'image',
  url: `https://media.test/${id}.400.300.png`,
  poster: '',
  uploading: false,
  width: 300,
  height: 400,
  fileName: `${id}.png`,
  ...fields,
});

function mountSlider(media: MediaView[], fields: Parameters<typeof message>[1] = {}) {
  return mount(MediaSlider, {
    props: { message: message(5, { media, ...fields }), row: 2 },
    global: { plugins: [IonicVue, createAppI18n()] },
    attachTo: document.body,
  });
}

enableAutoUnmount(afterEach);

describe('media slider', () => {
  beforeEach(() => fakeCore.reset());
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it('shows one slide at a time; the arrows go round', async () => {
    const wrapper = mountSlider([item('a'), item('b', { kind: 'file', url: 'https://media.test/x/report.pdf', fileName: 'report.pdf' }), item('c', { kind: 'audio', url: 'https://media.test/v.wav' })]);
    const shown = () => wrapper.findAll('[data-testid="media-slide"]').findIndex((slide) => (slide.element as HTMLElement).style.display !== 'none');
    expect(shown()).toBe(0);
    expect(wrapper.get('[data-testid="media-count"]').text()).toBe('1 of 3');
    await wrapper.get('[data-testid="media-next"]').trigger('click');
    expect(shown()).toBe(1);
    await wrapper.get('[data-testid="media-previous"]').trigger('click');
    await wrapper.get('[data-testid="media-previous"]').trigger('click');
    expect(shown()).toBe(2);
    expect(wrapper.get('[data-testid="media-previous"]').attributes('aria-label')).toBe('Previous');
  });

  it('draws each kind: a sized image button, a download link by file name, the voice player', () => {
    const wrapper = mountSlider([
      item('a'),
      item('b', { kind: 'file', url: 'https://media.test/x/report.pdf', fileName: 'report.pdf', width: null, height: null }),
      item('c', { kind: 'audio', url: 'https://media.test/v.wav' }),
    ]);
    expect(wrapper.get('[data-testid="media-image"] img').attributes('style')).toContain('width: 300px; aspect-ratio: 300 / 400');
    const link = wrapper.get('[data-testid="media-file"]');
    expect(link.attributes()).toMatchObject({ href: 'https://media.test/x/report.pdf', target: '_blank', rel: 'noopener noreferrer' });
    expect(link.text()).toBe('report.pdf');
    expect(wrapper.find('[data-testid="simple-audio-player"]').exists()).toBe(true);
    expect(wrapper.find('[data-testid="media-previous"]').exists()).toBe(true);
  });

  it('an upload shows its progress on the own message and a notice on others', async () => {
    const own = mountSlider([item('a', { uploading: true, url: '' })], { isOwn: true, uploadState: 'running' });
    onUploadProgress({ type: 'attachments.progress', chatId: '7', messageId: 5, buffer: 0.5, progress: 0.25 });
    await flushPromises();
    const bar = own.get('[data-testid="media-upload-progress"] ion-progress-bar');
    expect(bar.attributes('aria-valuenow')).toBe('25');
    const theirs = mountSlider([item('a', { uploading: true, url: '' })]);
    expect(theirs.get('[data-testid="media-uploading"]').text()).toBe('User is uploading file...');
    expect(theirs.find('[data-testid="media-upload-progress"]').exists()).toBe(false);
  });

  it('a failed upload of the own message offers a retry', async () => {
    fakeCore.answers.set('attachments.retry', () => ({}));
    const wrapper = mountSlider([item('a', { uploading: true, url: '' })], { isOwn: true, uploadState: 'failed' });
    expect(wrapper.get('[data-testid="media-upload-failed"]').attributes('role')).toBe('alert');
    await wrapper.get('[data-testid="media-upload-retry"]').trigger('click');
    expect(fakeCore.callsOf('attachments.retry').map((call) => call.params)).toEqual([{ chatId: '7', messageId: 5 }]);
  });

  it('an image opens the viewer, which takes the focus, goes through the images by arrow keys and closes with Escape', async () => {
    const wrapper = mountSlider([item('a'), item('b', { kind: 'file' }), item('c')]);
    const opener = wrapper.get('[data-testid="media-image"]');
    (opener.element as HTMLElement).focus();
    await opener.trigger('click');
    await flushPromises();
    const viewer = document.querySelector<HTMLElement>('[data-testid="media-viewer"]')!;
    expect(viewer.getAttribute('aria-modal')).toBe('true');
    expect(viewer.contains(document.activeElement)).toBe(true);
    const image = () => document.querySelector<HTMLImageElement>('[data-testid="media-viewer-image"]')?.getAttribute('src');
    expect(image()).toBe('https://media.test/a.400.300.png');
    viewer.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
    await flushPromises();
    expect(image()).toBe('https://media.test/c.400.300.png');
    viewer.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    await flushPromises();
    expect(document.querySelector('[data-testid="media-viewer"]')).toBeNull();
    expect(document.activeElement).toBe(opener.element);
  });
});
