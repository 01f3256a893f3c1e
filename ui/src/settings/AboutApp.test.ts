import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { createAboutApp } from './AboutApp.state';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

describe('about screen', () => {
  beforeEach(() => fakeCore.reset());

  it('shows the version and the build date the core gives', async () => {
    fakeCore.answers.set('about.info', () => ({ version: '2.10.7', lastUpdated: 'December 1, 2026' }));
    const about = createAboutApp({ signal: new AbortController().signal });
    await about.load();
    expect(about.state).toEqual({ version: '2.10.7', lastUpdated: 'December 1, 2026' });
  });
});
