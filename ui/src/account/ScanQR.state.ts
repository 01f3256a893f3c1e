// The scan screen: the camera (rear one preferred) read frame by frame for QR codes; the first
// decoded text goes to the core (auth.scanText), which sends the QR sign-in request for a login
// QR text. Reading stops at that first text; entering the screen again reads anew.
import { defineCustomElement as defineAlert } from '@ionic/core/components/ion-alert.js';
import { alertController } from '@ionic/core/components';
import jsQR from 'jsqr';
import { debugLog } from '@/app/debugLog';
import { translate } from '@/app/i18n';
import { isNoResult } from '@/core';
import { auth, type AuthScanTextResult } from '@/core/account';

export type ScanAnswer = AuthScanTextResult;

const cameraErrorKeys: Record<string, string> = {
  NotAllowedError: 'scanQr.camera.notAllowed',
  NotFoundError: 'scanQr.camera.notFound',
  NotSupportedError: 'scanQr.camera.notSupported',
  NotReadableError: 'scanQr.camera.notReadable',
  OverconstrainedError: 'scanQr.camera.overconstrained',
  StreamApiNotSupportedError: 'scanQr.camera.streamApiNotSupported',
  InsecureContextError: 'scanQr.camera.insecureContext',
};

/** "Error: " and what went wrong with the camera, by the error's name (else its own message). */
export function cameraErrorText(error: unknown): string {
  const name = error instanceof Error || error instanceof DOMException ? error.name : '';
  const key = cameraErrorKeys[name];
  const reason = key ? translate(key) : error instanceof Error ? error.message : String(error);
  return translate('scanQr.camera.prefix') + reason;
}

function namedError(name: string, message: string): Error {
  const error = new Error(message);
  error.name = name;
  return error;
}

/** The camera's stream, rear camera preferred; the errors named as cameraErrorText knows them. */
export async function openCamera(win: Window = window): Promise<MediaStream> {
  if (!win.isSecureContext) {
    throw namedError('InsecureContextError', 'insecure context');
  }
  const devices = win.navigator.mediaDevices;
  if (!devices?.getUserMedia) {
    throw namedError('StreamApiNotSupportedError', 'no getUserMedia');
  }
  return devices.getUserMedia({ audio: false, video: { facingMode: { ideal: 'environment' } } });
}

/** The QR text in one video frame, or null. */
export function decodeFrame(video: HTMLVideoElement, canvas: HTMLCanvasElement): string | null {
  const width = video.videoWidth;
  const height = video.videoHeight;
  if (width === 0 || height === 0) {
    return null;
  }
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) {
    return null;
  }
  context.drawImage(video, 0, 0, width, height);
  const image = context.getImageData(0, 0, width, height);
  const found = jsQR(image.data, width, height, { inversionAttempts: 'attemptBoth' });
  return found && found.data !== '' ? found.data : null;
}

async function showAlert(header: string, message: string): Promise<void> {
  defineAlert();
  const alert = await alertController.create({
    header,
    message,
    buttons: [{ text: translate('scanQr.result.ok'), role: 'cancel' }],
  });
  await alert.present();
  await alert.onDidDismiss();
}

export function showCameraError(error: unknown): Promise<void> {
  debugLog(error instanceof Error ? `${error.name}: ${error.message}` : error, 'Camera');
  return showAlert(translate('scanQr.camera.title'), cameraErrorText(error));
}

/** Hands a scanned text to the core and shows how a QR sign-in request went. */
export async function handleScannedText(text: string, signal: AbortSignal): Promise<void> {
  let answer: ScanAnswer;
  try {
    answer = await auth.scanText({ text }, { signal });
  } catch (error) {
    if (isNoResult(error)) {
      return;
    }
    debugLog(error instanceof Error ? error.message : error, 'auth.scanText');
    await showAlert(translate('scanQr.result.error'), translate('scanQr.result.errorText'));
    return;
  }
  if (answer.action === 'signIn' && answer.sent) {
    await showAlert(translate('scanQr.result.success'), translate('scanQr.result.successText'));
  } else if (answer.action === 'digitalId') {
    // Digital-ID codes are read by the digital ID screens; this screen only recognises them.
    debugLog('A digital-ID code was scanned', 'Scan QR');
  }
}

/**
 * Reads `video` until the first QR text is decoded, hands that text to `onText` and stops: only
 * the first decoded text is used. The returned function stops reading earlier.
 */
export function scanFrames(video: HTMLVideoElement, onText: (text: string) => Promise<void>): () => void {
  const canvas = document.createElement('canvas');
  let stopped = false;
  let frame = 0;

  const next = () => {
    if (!stopped) {
      frame = requestAnimationFrame(read);
    }
  };
  const read = () => {
    if (stopped) {
      return;
    }
    const text = video.readyState >= video.HAVE_CURRENT_DATA ? decodeFrame(video, canvas) : null;
    if (text === null) {
      next();
      return;
    }
    stopped = true;
    onText(text).catch((error: unknown) => debugLog(error, 'Scan QR'));
  };
  next();
  return () => {
    stopped = true;
    cancelAnimationFrame(frame);
  };
}
