// A QR code drawn on a canvas: error-correction level H, so the logo over its centre leaves it
// readable.
import QRCode from 'qrcode';

export const qrCodeSize = 345;
/** The logo's side as a share of the code's: well under what level H restores. */
const logoShare = 0.22;

function loadImage(source: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(`The image ${source} did not load`));
    image.src = source;
  });
}

/** Draws `text` as a `size`-pixel QR code on `canvas`, then `logo` (an image address) over its centre. */
export async function drawQrCode(canvas: HTMLCanvasElement, text: string, logo: string | null, size = qrCodeSize): Promise<void> {
  await QRCode.toCanvas(canvas, text, { errorCorrectionLevel: 'H', width: size, margin: 2 });
  if (!logo) {
    return;
  }
  const context = canvas.getContext('2d');
  const image = await loadImage(logo);
  if (!context) {
    return;
  }
  const side = Math.round(canvas.width * logoShare);
  const padding = Math.round(side * 0.08);
  const start = Math.round((canvas.width - side) / 2);
  context.fillStyle = '#ffffff';
  context.fillRect(start - padding, start - padding, side + 2 * padding, side + 2 * padding);
  context.drawImage(image, start, start, side, side);
}
