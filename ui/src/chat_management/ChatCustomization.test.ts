import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { backgroundStyle } from './background';
import { createChatCustomization } from './ChatCustomization.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const image = 'https://market/bg1.jpg';

async function opened(current: string) {
  fakeCore.answers.set('chatManagement.customization', () => ({ current, backgrounds: [{ productId: 1, image }, { productId: 2, image: 'https://market/bg2.jpg' }] }));
  const page = createChatCustomization({ signal: new AbortController().signal }, 'c1');
  await page.load();
  return page;
}

describe('chat customization', () => {
  beforeEach(() => {
    fakeCore.reset();
    fakeCore.answers.set('chatManagement.setBackground', () => ({}));
  });

  it('enables Apply only while the pick differs from the stored value; tapping the picked image again unpicks it', async () => {
    const page = await opened('');
    expect(page.canApply.value).toBe(false);
    page.pickImage(image);
    expect([page.state.pickedImage, page.canApply.value]).toEqual([image, true]);
    page.pickImage(image);
    expect([page.state.pickedImage, page.canApply.value]).toEqual(['', false]);
    page.pickColour('#112233');
    expect(page.canApply.value).toBe(true);
  });

  it('shows a stored image as picked and a stored colour as the colour', async () => {
    const withImage = await opened(image);
    expect([withImage.state.pickedImage, withImage.canApply.value]).toEqual([image, false]);
    const withColour = await opened('#abcdef');
    expect([withColour.state.pickedImage, withColour.state.colour, withColour.canApply.value]).toEqual(['', '#abcdef', false]);
  });

  it('stores the picked image before a colour, and Reset stores an empty value', async () => {
    const page = await opened('');
    page.pickColour('#112233');
    page.pickImage(image);
    await page.apply();
    await page.reset();
    expect(fakeCore.callsOf('chatManagement.setBackground').map((call) => call.params.value)).toEqual([image, '']);
    expect(page.state.stored).toBe('');
  });

  it.each([
    ['', {}],
    ['#102030', { backgroundColor: '#102030' }],
    [image, { backgroundImage: `url("${image}")`, backgroundRepeat: 'no-repeat', backgroundSize: 'cover', backgroundPosition: 'center' }],
    ['http://plain/x.jpg', { backgroundColor: 'http://plain/x.jpg' }],
  ])('the conversation draws %j as %j', (value, style) => {
    expect(backgroundStyle(value)).toEqual(style);
  });
});
