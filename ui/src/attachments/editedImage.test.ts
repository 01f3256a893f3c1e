// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { editedFileKind, editedSize } from './editedImage';

describe('the edited image', () => {
  it.each([
    [800, 600, { width: 400, height: 300 }],
    [100, 100, { width: 400, height: 400 }],
    [4000, 3, { width: 400, height: 1 }],
    [0, 10, { width: 400, height: 400 }],
  ])('a %ix%i selection is written at %j', (width, height, size) => {
    expect(editedSize(width, height)).toEqual(size);
  });

  it.each([
    ['a.jpg', 'image/jpeg', { name: 'a.jpg', type: 'image/jpeg' }],
    ['corvexa_photo', 'image/png', { name: 'corvexa_photo', type: 'image/png' }],
    ['b.gif', 'image/gif', { name: 'b.png', type: 'image/png' }],
    ['c.bmp', 'image/bmp', { name: 'c.png', type: 'image/png' }],
  ])('%s (%s) is written as %j', (name, type, kind) => {
    expect(editedFileKind(name, type)).toEqual(kind);
  });
});
