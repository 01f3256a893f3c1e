// A small stand-in of the meeting service's IFrame API script, served by the devserver at
// /external_api.js so that local runs and browser tests have calls without a meeting server.
//
// new JitsiMeetExternalAPI(domain, options) puts a frame of the stand-in meeting page
// (/meet/<roomName> on the server this script came from) into options.parentNode. The page's
// "Join" and "Hang up" buttons raise videoConferenceJoined and readyToClose on this object;
// executeCommand('hangup') asks the page to hang up. Nothing else of the real API is offered.
(function () {
  'use strict';

  var script = document.currentScript;
  var scriptOrigin = script && script.src ? new URL(script.src).origin : '';

  function size(value) {
    if (typeof value === 'number') {
      return value + 'px';
    }
    return typeof value === 'string' && value !== '' ? value : '100%';
  }

  function JitsiMeetExternalAPI(domain, options) {
    var settings = options || {};
    var origin = scriptOrigin || 'https://' + domain;
    var room = String(settings.roomName || '');
    var frame = document.createElement('iframe');
    frame.src = origin + '/meet/' + encodeURIComponent(room);
    frame.title = 'Meeting';
    frame.allow = 'camera; microphone; display-capture';
    frame.style.border = '0';
    frame.style.width = size(settings.width);
    frame.style.height = size(settings.height);
    (settings.parentNode || document.body).appendChild(frame);

    var self = this;
    this._frame = frame;
    this._origin = new URL(frame.src).origin;
    this._room = room;
    this._listeners = {};
    this._onMessage = function (event) {
      // Only the meeting page of this frame speaks for the meeting.
      if (event.source !== frame.contentWindow || event.origin !== self._origin) {
        return;
      }
      var data = event.data;
      if (!data || data.standInMeeting !== true || typeof data.event !== 'string') {
        return;
      }
      if (data.event === 'videoConferenceJoined' || data.event === 'readyToClose') {
        self._emit(data.event, { roomName: self._room });
      }
    };
    window.addEventListener('message', this._onMessage);
  }

  var api = JitsiMeetExternalAPI.prototype;

  api.addEventListener = function (name, listener) {
    if (typeof listener !== 'function') {
      return;
    }
    (this._listeners[name] = this._listeners[name] || []).push(listener);
  };
  api.addListener = api.addEventListener;
  api.on = api.addEventListener;

  api.removeEventListener = function (name, listener) {
    var listeners = this._listeners[name] || [];
    this._listeners[name] = listeners.filter(function (one) {
      return one !== listener;
    });
  };
  api.removeListener = api.removeEventListener;
  api.off = api.removeEventListener;

  api._emit = function (name, detail) {
    (this._listeners[name] || []).slice().forEach(function (listener) {
      listener(detail);
    });
  };

  api.executeCommand = function (name) {
    if (name === 'hangup' && this._frame && this._frame.contentWindow) {
      this._frame.contentWindow.postMessage({ standInMeeting: true, command: 'hangup' }, this._origin);
    }
  };

  api.getIFrame = function () {
    return this._frame;
  };

  api.dispose = function () {
    window.removeEventListener('message', this._onMessage);
    this._listeners = {};
    if (this._frame && this._frame.parentNode) {
      this._frame.parentNode.removeChild(this._frame);
    }
    this._frame = null;
  };

  window.JitsiMeetExternalAPI = JitsiMeetExternalAPI;
})();
