// The image editor's output: the edited picture scaled to 400 px wide (the height keeps the
// proportions), written as a file of the original's name and type (PNG for types a canvas does
// not write).
export const editedWidth = 400;

/** The output size for a selection of `width` x `height` pixels. */
export function editedSize(width: number, height: number): { width: number; height: number } {
  if (width <= 0 || height <= 0) {
    return { width: editedWidth, height: editedWidth };
  }
  return { width: editedWidth, height: Math.max(1, Math.round((editedWidth * height) / width)) };
}

const written = ['image/png', 'image/jpeg'];

/** The type the edited file is written in, and its name with a matching extension. */
export function editedFileKind(name: string, type: string): { name: string; type: string } {
  if (written.includes(type)) {
    return { name, type };
  }
  const base = name.includes('.') ? name.slice(0, name.lastIndexOf('.')) : name;
  return { name: `${base || 'image'}.png`, type: 'image/png' };
}
