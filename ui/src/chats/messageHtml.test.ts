import { describe, expect, it } from 'vitest';
import { plainText, safeMessageHtml, safePreviewHtml } from './messageHtml';

describe('message HTML', () => {
  it.each([
    ['a script tag', 'hi<script>window.hacked = 1</script>', 'hi'],
    ['an event handler', '<b onclick="window.hacked = 1">bold</b>', '<b>bold</b>'],
    ['an image with onerror', '<img src=x onerror="window.hacked = 1">text', 'text'],
    ['a javascript: link', '<a href="javascript:window.hacked = 1">click</a>', '<a>click</a>'],
    ['an obfuscated javascript: link', '<a href=" JaVaScRiPt:alert(1)">x</a>', '<a>x</a>'],
    ['a data: link', '<a href="data:text/html,<script>1</script>">x</a>', '<a>x</a>'],
    ['an iframe', '<iframe src="https://evil.example"></iframe>ok', 'ok'],
    ['a style attribute', '<span style="position:fixed">x</span>', '<span>x</span>'],
    ['an svg with a script', '<svg><script>1</script></svg>ok', 'ok'],
    ['the formatting tags', '<b>b</b><i>i</i><u>u</u><s>s</s><strike>k</strike><em>e</em><strong>t</strong><br>', '<b>b</b><i>i</i><u>u</u><s>s</s><strike>k</strike><em>e</em><strong>t</strong><br>'],
    [
      'an http link, with its window opening safely',
      '<a href="https://example.com/a?b=1" target="_self" rel="opener" class="x">site</a>',
      '<a href="https://example.com/a?b=1" target="_blank" rel="noopener noreferrer">site</a>',
    ],
  ])('%s', (_case, html, expected) => {
    expect(safeMessageHtml(html)).toBe(expected);
  });

  it('draws nothing that runs when the result is put into a page', () => {
    const host = document.createElement('div');
    host.innerHTML = safeMessageHtml('<img src=x onerror="alert(1)"><a href="javascript:alert(1)" onmouseover="alert(1)">x</a><script>alert(1)</script>');
    expect(host.querySelectorAll('script, img, [onerror], [onmouseover]').length).toBe(0);
    expect(host.querySelector('a')?.hasAttribute('href')).toBe(false);
  });

  it('keeps a preview\'s formatting but not its links or blocks', () => {
    expect(safePreviewHtml('<div><b>see</b> <a href="https://example.com" onclick="x()">example.com</a></div><script>1</script>')).toBe(
      '<b>see</b> example.com',
    );
  });

  it.each([
    ['spaces and breaks', ' &nbsp; <br><div> </div>', ''],
    ['text around tags', ' <b>hi</b> there ', 'hi there'],
  ])('plain text of %s', (_case, html, expected) => {
    expect(plainText(html)).toBe(expected);
  });
});
