import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { backgroundImages, createCustomization } from './AccountCustomization.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const sea = 'https://cdn.example.com/sea.jpg';
const hills = 'https://cdn.example.com/hills.jpg';
const products = [
  { id: 7, name: 'Sea', files: { file: sea }, media_content: { image: 'https://cdn.example.com/sea-cover.jpg' } },
  { id: 8, name: 'Hills', media_content: { image: hills } },
  { id: 9, name: 'Broken' },
];

describe('profile background', () => {
  beforeEach(() => {
    fakeCore.reset();
    fakeCore.answers.set('profile.setBackground', () => ({}));
  });

  async function open(current: string) {
    fakeCore.answers.set('profile.backgrounds', () => ({ current, purchased: products }));
    const screen = createCustomization({ signal: new AbortController().signal });
    await screen.load();
    return screen;
  }

  it('reads the purchased products as images: the product file, else its cover; none without either', () => {
    expect(backgroundImages(products)).toEqual([
      { id: '7', name: 'Sea', image: sea },
      { id: '8', name: 'Hills', image: hills },
    ]);
    expect(backgroundImages(null)).toEqual([]);
  });

  it('leaves no image chosen when the chosen one is picked again, and applies only a changed choice', async () => {
    const screen = await open(sea);
    expect(screen.state.selectedImage).toBe(sea);
    expect(screen.canApply.value).toBe(false);
    screen.pick(hills);
    expect(screen.canApply.value).toBe(true);
    screen.pick(hills);
    expect(screen.state.selectedImage).toBeNull();
    screen.pick(hills);
    await screen.apply();
    expect(fakeCore.callsOf('profile.setBackground').map((call) => call.params)).toEqual([{ value: hills }]);
    expect(screen.state.current).toBe(hills);
    expect(screen.canApply.value).toBe(false);
  });

  it('stores a picked colour, and the empty text on reset', async () => {
    const screen = await open('');
    screen.pickColour('#336699');
    await screen.apply();
    await screen.reset();
    expect(fakeCore.callsOf('profile.setBackground').map((call) => call.params.value)).toEqual(['#336699', '']);
    expect(screen.state.colour).toBe('');
  });
});
