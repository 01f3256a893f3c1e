import { alertController } from '@ionic/core/components';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { CoreError, NoResult } from '@/core';
import { cameraErrorText, handleScannedText, openCamera, scanFrames } from './ScanQR.state';

// Each read of a frame decodes the next of these texts (null: no code in that frame).
const decodedFrames: (string | null)[] = [];
vi.mock('jsqr', () => ({
  default: () => {
    const text = decodedFrames.shift() ?? null;
    return text === null ? null : { data: text };
  },
}));

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const named = (name: string, message = 'camera failed') => Object.assign(new Error(message), { name });

describe('scan screen', () => {
  let alerts: { header?: string; message?: unknown }[];

  beforeEach(() => {
    fakeCore.reset();
    alerts = [];
    vi.spyOn(alertController, 'create').mockImplementation(async (options) => {
      alerts.push({ header: options.header, message: options.message });
      return { present: async () => {}, onDidDismiss: async () => ({}) } as unknown as HTMLIonAlertElement;
    });
  });

  afterEach(() => {
    vi.restoreAllMocks();
  });

  it.each([
    ['NotAllowedError', 'Error: you need to grant camera access permission'],
    ['NotFoundError', 'Error: no camera on this device'],
    ['NotSupportedError', 'Error: secure context required (HTTPS, localhost)'],
    ['NotReadableError', 'Error: is the camera already in use?'],
    ['OverconstrainedError', 'Error: installed cameras are not suitable'],
    ['StreamApiNotSupportedError', 'Error: Stream API is not supported in this browser'],
    ['InsecureContextError', 'Error: Camera access is only permitted in secure context. Use HTTPS or localhost rather than HTTP.'],
    ['AbortError', 'Error: camera failed'],
  ])('a camera error %s reads "%s"', (name, text) => {
    expect(cameraErrorText(named(name))).toBe(text);
  });

  it('names the camera problems the browser does not name itself', async () => {
    const insecure = { isSecureContext: false, navigator: {} } as unknown as Window;
    await expect(openCamera(insecure)).rejects.toMatchObject({ name: 'InsecureContextError' });
    const noStreams = { isSecureContext: true, navigator: {} } as unknown as Window;
    await expect(openCamera(noStreams)).rejects.toMatchObject({ name: 'StreamApiNotSupportedError' });
  });

  it('asks for the rear camera, without sound', async () => {
    const getUserMedia = vi.fn(async () => ({}) as MediaStream);
    const win = { isSecureContext: true, navigator: { mediaDevices: { getUserMedia } } } as unknown as Window;
    await openCamera(win);
    expect(getUserMedia).toHaveBeenCalledWith({ audio: false, video: { facingMode: { ideal: 'environment' } } });
  });

  it.each([
    ['a sent sign-in request', () => ({ action: 'signIn' as const, sent: true }), [{ header: 'Success', message: 'Login request was successful.' }]],
    [
      'a refused sign-in request',
      () => Promise.reject(new CoreError(-32000, 'refused', 400, null)),
      [{ header: 'Error', message: 'There was an error. Please try again later.' }],
    ],
    ['a login text with an empty field', () => ({ action: 'signIn' as const, sent: false }), []],
    ['a digital-ID code', () => ({ action: 'digitalId' as const }), []],
    ['any other text', () => ({ action: 'ignored' as const }), []],
    ['a cancelled request', () => Promise.reject(new NoResult()), []],
  ])('%s shows %j', async (_case, answer, shown) => {
    fakeCore.answers.set('auth.scanText', answer);
    await handleScannedText('client$device$session', new AbortController().signal);
    expect(fakeCore.callsOf('auth.scanText')[0]?.params).toEqual({ text: 'client$device$session' });
    expect(alerts).toEqual(shown);
  });

  it('uses only the first decoded text and then stops reading the camera', async () => {
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({
      drawImage: () => {},
      getImageData: () => ({ data: new Uint8ClampedArray(4) }),
    } as unknown as CanvasRenderingContext2D);
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal('cancelAnimationFrame', () => {});
    const video = { readyState: 4, HAVE_CURRENT_DATA: 2, videoWidth: 640, videoHeight: 480 } as HTMLVideoElement;
    decodedFrames.splice(0, decodedFrames.length, null, 'first$device$session', 'second$device$session');
    const handled: string[] = [];

    scanFrames(video, async (text) => void handled.push(text));
    while (frames.length > 0) {
      frames.shift()!(0);
    }
    expect(handled).toEqual(['first$device$session']);
    expect(decodedFrames).toEqual(['second$device$session']); // that frame was never read
    vi.unstubAllGlobals();
  });
});
