import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { presentationVideoUrl } from '@/onboarding/presentationVideo';
import { coreOrigin, debugConsoleEntries, debugLog, debugState, logCoreLine, originOf, resetDebugLogForTests } from './debugLog';
import { EventBus } from './eventBus';
import { fallbackBackTarget } from './navigation';
import { applyTheme, followSystemScheme } from './theme';

describe('eventBus', () => {
  it('calls handlers in registration order and $off drops them all', () => {
    const bus = new EventBus();
    const calls: string[] = [];
    bus.$on('updatereplaceMomentsWithBlogsValue', (value) => calls.push(`a:${String(value)}`));
    bus.$on('updatereplaceMomentsWithBlogsValue', (value) => calls.push(`b:${String(value)}`));
    bus.$on('other', () => calls.push('other'));
    bus.$emit('updatereplaceMomentsWithBlogsValue', true);
    bus.$off('updatereplaceMomentsWithBlogsValue');
    bus.$emit('updatereplaceMomentsWithBlogsValue', false);
    bus.$emit('nobody-listens');
    expect(calls).toEqual(['a:true', 'b:true']);
    expect(bus.events.has('other')).toBe(true);
  });
});

describe('goBack without history', () => {
  it.each([
    [undefined, '/account/wallet/transactions', '/account'],
    [null, '/account/wallet', '/account'],
    ['', '/chats', '/chats'],
    ['/events/event/3', '/account/wallet', '/events/event/3'],
    [undefined, '/', '/'],
  ])('previous %s at %s goes to %s', (previous, current, target) => {
    expect(fallbackBackTarget(previous, current)).toBe(target);
  });
});

describe('debug log', () => {
  const pad = ' '.repeat(16);

  it.each([
    ['    at load (http://localhost:8100/assets/index-abc.js?v=2:12:5)', `${pad}=> corvexa log: index-abc.js Line: 12, Column: 5`],
    ['    at app://corvexa/assets/chunk.js:3:44', `${pad}=> corvexa log: chunk.js Line: 3, Column: 44`],
    ['    at <anonymous>', `${pad}=> corvexa log: at <anonymous>`],
    [undefined, ''],
  ])('origin of %s', (frame, origin) => {
    expect(originOf(frame)).toBe(origin);
  });

  afterEach(() => {
    resetDebugLogForTests();
    debugState.productionBuild = true;
    debugState.debugMode = false;
    vi.restoreAllMocks();
  });

  it('numbers entries, prints on localhost and fills the console only in debug mode', () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    debugState.productionBuild = false;
    debugLog({ a: 1 }, 'first');
    debugState.debugMode = true;
    debugLog('second');
    expect(log).toHaveBeenCalledTimes(2);
    expect(String(log.mock.calls[0]?.[0])).toMatch(/^\[Log ID: 1\] - .*\nfirst\n$/s);
    expect(debugConsoleEntries.value).toHaveLength(1);
    expect(debugConsoleEntries.value[0]?.heading).toMatch(/^\[Log ID: 2\] \d\d:\d\d:\d\d: /);
    expect(debugConsoleEntries.value[0]?.value).toBe('"second"');
  });

  it("numbers the core's lines in one sequence with the UI's own, with the caller's origin for the UI's", () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    debugState.productionBuild = false;
    debugState.debugMode = true;
    debugLog('from the UI');
    logCoreLine('GET /api-general/counters/v1/get/all/ answered 500', 'Server fault, trying another server:');
    debugLog('from the UI again');
    expect(debugConsoleEntries.value.map((entry) => entry.heading.replace(/ \d\d:\d\d:\d\d: /, ' '))).toEqual([
      expect.stringMatching(/^\[Log ID: 1\] {17}=> corvexa log: shell\.test\.ts Line: \d+, Column: \d+$/),
      `[Log ID: 2] ${coreOrigin}`,
      expect.stringMatching(/^\[Log ID: 3\] {17}=> corvexa log: shell\.test\.ts Line/),
    ]);
    expect(debugConsoleEntries.value[1]).toMatchObject({ label: 'Server fault, trying another server:' });
  });

  it('writes nothing at all in a production build', () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    debugState.debugMode = true;
    debugLog('secret');
    logCoreLine('secret');
    expect(log).not.toHaveBeenCalled();
    expect(debugConsoleEntries.value).toHaveLength(0);
  });
});

describe('theme', () => {
  let listeners: ((event: { matches: boolean }) => void)[] = [];
  const scheme = { matches: false };

  beforeEach(() => {
    listeners = [];
    window.matchMedia = ((query: string) => ({
      get matches() {
        return scheme.matches;
      },
      media: query,
      addEventListener: (_: string, listener: (event: { matches: boolean }) => void) => listeners.push(listener),
    })) as unknown as typeof window.matchMedia;
  });

  it('follows the system scheme live only while the theme is auto', () => {
    const dark = () => document.documentElement.classList.contains('ion-palette-dark');
    followSystemScheme();
    applyTheme('auto');
    expect(dark()).toBe(false);
    scheme.matches = true;
    listeners.forEach((listener) => listener(scheme));
    expect(dark()).toBe(true);
    applyTheme('light');
    expect(dark()).toBe(false);
    scheme.matches = false;
    listeners.forEach((listener) => listener(scheme));
    applyTheme('dark');
    expect(dark()).toBe(true);
    listeners.forEach((listener) => listener(scheme));
    expect(dark()).toBe(true);
  });
});

describe('presentation video setting', () => {
  it.each([
    ['https://video.example/embed/x', 'https://video.example/embed/x'],
    ['http://video.example/embed/x', null],
    ['javascript:alert(1)', null],
    ['', null],
    [undefined, null],
  ])('%s gives %s', (setting, url) => {
    expect(presentationVideoUrl(setting)).toBe(url);
  });
});
