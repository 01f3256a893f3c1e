// The call screen's meeting frame in a real browser, against a minimal meeting API script served
// here: the API runs in a frame of an opaque origin, which cannot reach the app page; the meeting's
// own frame keeps its origin (nothing sandboxes it) and gets the media permissions; exactly the two
// events the screen needs are passed on.
import { createServer, type Server } from 'node:http';
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { hostAllow, meetingFrameUrl } from '../../ui/src/calls/meetingFrame';
import { launchBrowser } from './support';

// The API creates the meeting's frame in the given parent node and raises the events the meeting
// page posts to it.
const apiScript = `
window.JitsiMeetExternalAPI = function (domain, options) {
  var listeners = {};
  var frame = document.createElement('iframe');
  frame.src = 'http://' + domain + '/meeting.html';
  options.parentNode.appendChild(frame);
  window.addEventListener('message', function (event) {
    if (event.source === frame.contentWindow) { (listeners[event.data] || []).forEach(function (listener) { listener(); }); }
  });
  this.addListener = function (name, listener) { (listeners[name] = listeners[name] || []).push(listener); };
};`;
const meetingPage = `<!doctype html><title>meeting</title>
<script>document.title = self.origin;</script>
<button onclick="parent.postMessage('participantJoined', '*')">Other</button>
<button onclick="parent.postMessage('videoConferenceJoined', '*')">Join</button>
<button onclick="parent.postMessage('readyToClose', '*')">Hang up</button>`;

let server: Server;
let browser: Browser;
let port = 0;

beforeAll(async () => {
  server = createServer((request, response) => {
    const script = request.url === '/external_api.js';
    response.writeHead(200, { 'content-type': script ? 'text/javascript' : 'text/html' });
    response.end(script ? apiScript : request.url === '/meeting.html' ? meetingPage : '<!doctype html><title>app</title>');
  });
  await new Promise<void>((listening) => server.listen(0, '127.0.0.1', listening));
  port = (server.address() as { port: number }).port;
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await new Promise((closed) => server?.close(closed));
});

it('runs the meeting API isolated from the app page and passes on only its two events', async () => {
  const page = await browser.newPage();
  // The app page and the meeting server are different origins, as in the client.
  const appServer = createServer((_, response) => response.end('<!doctype html><title>app</title>'));
  await new Promise<void>((listening) => appServer.listen(0, '127.0.0.1', listening));
  const appOrigin = `http://127.0.0.1:${(appServer.address() as { port: number }).port}`;
  await page.goto(`${appOrigin}/app.html`);
  const setup = { configured: true, domain: `127.0.0.1:${port}`, scriptUrl: `http://127.0.0.1:${port}/external_api.js`, options: { roomName: 'call_1_me_x' } };
  await page.evaluate(
    ({ src, allow }) => {
      const heard: unknown[] = [];
      Object.assign(window, { heard });
      const frame = document.createElement('iframe');
      frame.setAttribute('allow', allow);
      frame.src = src;
      document.body.appendChild(frame);
      window.addEventListener('message', (event) => event.source === frame.contentWindow && heard.push(event.data));
    },
    { src: meetingFrameUrl(setup, appOrigin), allow: hostAllow },
  );
  const host = page.frameLocator('iframe');
  const meeting = host.frameLocator('iframe');
  for (const button of ['Other', 'Join', 'Hang up']) {
    await meeting.getByRole('button', { name: button }).click({ timeout: 15_000 });
  }
  await expect.poll(() => page.evaluate(() => (window as unknown as { heard: unknown[] }).heard)).toEqual([
    { meetingEvent: 'videoConferenceJoined' },
    { meetingEvent: 'readyToClose' },
  ]);
  expect(await host.locator('iframe').getAttribute('allow')).toBe('camera; microphone; display-capture; fullscreen');
  const hostFrame = page.frames().find((frame) => frame.parentFrame() === page.mainFrame());
  const reach = await hostFrame!.evaluate(() => {
    try {
      return window.parent.document.title;
    } catch (error) {
      return (error as Error).name;
    }
  });
  expect(reach).toBe('SecurityError');
  const meetingFrame = page.frames().find((frame) => frame.parentFrame() === hostFrame);
  expect(await meetingFrame!.title()).toBe(`http://127.0.0.1:${port}`);
  await page.close();
  await new Promise((closed) => appServer.close(closed));
});
