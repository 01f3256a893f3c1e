import { mount } from '@vue/test-utils';
import { describe, expect, it } from 'vitest';
import { createAppI18n } from '@/app/i18n';
import MeetingFrame from './MeetingFrame.vue';
import { meetingDocument, meetingEventOf, meetingFrameUrl } from './meetingFrame';

const setup = {
  configured: true,
  domain: 'meet.test',
  scriptUrl: 'http://meet.test/external_api.js',
  options: { roomName: 'call_1_me_x', userInfo: { displayName: '@me </script><script>alert(1)</script>' } },
};

describe('meeting frame', () => {
  it('hosts the meeting in an opaque origin: a data: address holding the whole document', () => {
    const url = meetingFrameUrl(setup, 'http://app.test');
    expect(url.startsWith('data:text/html;charset=utf-8,')).toBe(true);
    expect(decodeURIComponent(url.slice(url.indexOf(',') + 1))).toBe(meetingDocument(setup, 'http://app.test'));
  });

  it('embeds the setup so that no value can close its script', () => {
    const html = meetingDocument(setup, 'http://app.test');
    expect(html.match(/<\/script>/g)).toHaveLength(1);
    expect(html).toContain('\\u003c/script>\\u003cscript>alert(1)');
    const data = /var setup = (.*);\n/.exec(html)?.[1] ?? '';
    expect(JSON.parse(data)).toMatchObject({ scriptUrl: setup.scriptUrl, options: setup.options, target: 'http://app.test' });
  });

  it('posts to any origin only when the app page has none', () => {
    expect(meetingDocument(setup, 'null')).toContain('"target":"*"');
  });

  const frame = {} as Window;
  it.each([
    [{ source: frame, data: { meetingEvent: 'videoConferenceJoined' } }, 'videoConferenceJoined'],
    [{ source: frame, data: { meetingEvent: 'readyToClose' } }, 'readyToClose'],
    [{ source: frame, data: { meetingEvent: 'failed' } }, 'failed'],
    [{ source: frame, data: { meetingEvent: 'somethingElse' } }, null],
    [{ source: frame, data: 'readyToClose' }, null],
    [{ source: frame, data: null }, null],
    [{ source: {} as Window, data: { meetingEvent: 'readyToClose' } }, null],
    [{ source: null, data: { meetingEvent: 'readyToClose' } }, null],
  ])('takes %j as %s', (message, event) => {
    expect(meetingEventOf(message as Pick<MessageEvent, 'source' | 'data'>, frame)).toBe(event);
  });

  it('takes nothing while the frame has no window', () => {
    expect(meetingEventOf({ source: null, data: { meetingEvent: 'readyToClose' } }, null)).toBeNull();
  });
});

const componentSetup = { configured: true, domain: 'meet.test', scriptUrl: 'http://meet.test/external_api.js', options: { roomName: 'r' } };

describe('meeting frame component', () => {
  it('hears the events of its own frame only, and stops hearing once unmounted', () => {
    const heard: string[] = [];
    const wrapper = mount(MeetingFrame, {
      props: { setup: componentSetup, onJoined: () => heard.push('joined'), onClosed: () => heard.push('closed'), onFailed: () => heard.push('failed') },
      attachTo: document.body,
      global: { plugins: [createAppI18n()] },
    });
    const frame = wrapper.find('iframe').element as HTMLIFrameElement;
    expect(frame.getAttribute('src')).toMatch(/^data:text\/html;.*external_api\.js/);
    expect(frame.hasAttribute('srcdoc')).toBe(false);
    const post = (source: Window | null, meetingEvent: string) => window.dispatchEvent(new MessageEvent('message', { source, data: { meetingEvent } }));

    post(window, 'readyToClose');
    post(frame.contentWindow, 'videoConferenceJoined');
    post(frame.contentWindow, 'readyToClose');
    post(frame.contentWindow, 'failed');
    expect(heard).toEqual(['joined', 'closed', 'failed']);

    const { contentWindow } = frame;
    wrapper.unmount();
    post(contentWindow, 'readyToClose');
    expect(heard).toHaveLength(3);
  });
});
