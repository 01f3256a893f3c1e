// @vitest-environment node
import { readFileSync } from 'node:fs';
import { JSDOM } from 'jsdom';
import { describe, expect, it } from 'vitest';

const analyticsSource = readFileSync(new URL('../../public/scripts/analytics.js', import.meta.url), 'utf8');
const TAG_HOST = 'https://www.googletagmanager.com/';

/** Runs the shipped analytics script in a page served from `url` with the given build settings. */
function runAnalytics(url: string, settings: { publicHost: string; tagId: string }) {
  const dom = new JSDOM(
    `<!doctype html><html><head>
      <meta name="corvexa:public-web-host" content="${settings.publicHost}">
      <meta name="corvexa:analytics-id" content="${settings.tagId}">
    </head><body></body></html>`,
    { url, runScripts: 'outside-only' },
  );
  dom.window.eval(analyticsSource);
  const tags = [...dom.window.document.querySelectorAll('script')].map((script) => script.src);
  return { tags, window: dom.window as unknown as { dataLayer?: unknown[] } };
}

const configured = { publicHost: 'corvexa.app', tagId: 'G-TEST123' };

describe('analytics loader', () => {
  it('adds the tag with the configured id on the public web host', () => {
    const { tags, window } = runAnalytics('https://corvexa.app/chats', configured);

    expect(tags).toEqual([`${TAG_HOST}gtag/js?id=G-TEST123`]);
    expect(window.dataLayer).toHaveLength(2);
  });

  it.each([
    ['the desktop host', 'app://corvexa.app/', configured],
    ['local development', 'http://localhost:8100/', configured],
    ['another web host', 'https://www.corvexa.app/', configured],
    ['a host that only ends like the public one', 'https://evilcorvexa.app/', configured],
    ['an empty tag id', 'https://corvexa.app/', { ...configured, tagId: '' }],
    ['an unset tag id', 'https://corvexa.app/', { ...configured, tagId: '%VITE_ANALYTICS_ID%' }],
    ['an unset public host', 'https://corvexa.app/', { ...configured, publicHost: '' }],
  ])('does nothing on %s', (_, url, settings) => {
    const { tags, window } = runAnalytics(url, settings);

    expect(tags).toEqual([]);
    expect(window.dataLayer).toBeUndefined();
  });
});
