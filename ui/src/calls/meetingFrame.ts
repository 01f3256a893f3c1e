// The meeting runs isolated from the app page: the meeting service's IFrame API script is code of
// another server, so it never runs in the page that holds the core's bridge. The call screen shows
// a frame whose document, built here, is a data: address: an opaque origin, so nothing in it can
// reach the app page. It loads the API script, creates the meeting inside itself and passes on
// only the two events the screen needs; the screen accepts a message only from that frame's
// window. The frame is not sandboxed: sandbox flags would pass on to the meeting's own frame,
// which then would run without its origin (no storage, and media asked for by an opaque origin
// that the host does not grant).
/** What the hosting frame needs of the core's MeetingSetup. */
export interface MeetingScript {
  domain: string;
  scriptUrl: string;
  options: unknown;
}

export type MeetingEvent = 'videoConferenceJoined' | 'readyToClose' | 'failed';

/** What the meeting's own frame may use (the host grants the media only to the configured meeting server). */
export const meetingAllow = 'camera; microphone; display-capture; fullscreen';

/** The permissions the hosting frame passes on to the meeting frame inside it. */
export const hostAllow = 'camera *; microphone *; display-capture *; fullscreen *';

// Text placed in an inline script: "<" is escaped so no value can close the script element.
function scriptValue(value: unknown): string {
  return JSON.stringify(value).replace(/</g, '\\u003c');
}

/**
 * The hosting frame's document: loads `setup.scriptUrl`, creates the meeting with `setup.options`
 * in a full-size black container and posts `{ meetingEvent }` to the app page on
 * videoConferenceJoined and readyToClose (and "failed" when the script cannot be loaded or run).
 */
export function meetingDocument(setup: MeetingScript, appOrigin: string): string {
  const data = {
    domain: setup.domain,
    scriptUrl: setup.scriptUrl,
    options: setup.options,
    allow: meetingAllow,
    target: appOrigin === '' || appOrigin === 'null' ? '*' : appOrigin,
  };
  return `<!doctype html>
<html><head><meta charset="utf-8">
<style>html,body,#meeting{margin:0;width:100%;height:100%;overflow:hidden;background:#000}#meeting iframe{border:0;background:#000;width:100%;height:100%}</style>
</head><body><div id="meeting"></div><script>
(function () {
  var setup = ${scriptValue(data)};
  function post(event) { window.parent.postMessage({ meetingEvent: event }, setup.target); }
  var createElement = document.createElement.bind(document);
  document.createElement = function (name, options) {
    var element = createElement(name, options);
    if (String(name).toLowerCase() === 'iframe') { element.setAttribute('allow', setup.allow); }
    return element;
  };
  var script = createElement('script');
  script.src = setup.scriptUrl;
  script.onerror = function () { post('failed'); };
  script.onload = function () {
    try {
      var options = Object.assign({}, setup.options, { parentNode: document.getElementById('meeting'), width: '100%', height: '100%' });
      var api = new window.JitsiMeetExternalAPI(setup.domain, options);
      var listen = (api.addListener || api.addEventListener).bind(api);
      listen('videoConferenceJoined', function () { post('videoConferenceJoined'); });
      listen('readyToClose', function () { post('readyToClose'); });
    } catch (error) {
      post('failed');
    }
  };
  document.head.appendChild(script);
})();
</script></body></html>`;
}

/** The hosting frame's address: its document as a data: address (an opaque origin). */
export function meetingFrameUrl(setup: MeetingScript, appOrigin: string): string {
  return `data:text/html;charset=utf-8,${encodeURIComponent(meetingDocument(setup, appOrigin))}`;
}

const events: readonly MeetingEvent[] = ['videoConferenceJoined', 'readyToClose', 'failed'];

/** The meeting event a message carries, when it comes from `frame` (the hosting frame's window); else null. */
export function meetingEventOf(message: Pick<MessageEvent, 'source' | 'data'>, frame: Window | null | undefined): MeetingEvent | null {
  if (!frame || message.source !== frame) {
    return null;
  }
  const data: unknown = message.data;
  if (typeof data !== 'object' || data === null) {
    return null;
  }
  const event = (data as { meetingEvent?: unknown }).meetingEvent;
  return events.find((known) => known === event) ?? null;
}
