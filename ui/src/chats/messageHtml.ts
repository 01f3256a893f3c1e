// Message texts come from other people: their HTML is cleaned before it is drawn. Only the
// editor's formatting survives (bold, italic, underline, strike, line breaks, links); a link keeps
// only an http or https address and always opens in a new window without handing over this page.
import DOMPurify from 'dompurify';

const allowedTags = ['b', 'strong', 'i', 'em', 'u', 's', 'strike', 'br', 'a', 'span', 'div', 'p'];
const allowedAttributes = ['href', 'target', 'rel'];
const webAddress = /^https?:\/\//i;

const purifier = DOMPurify();
purifier.addHook('afterSanitizeAttributes', (node) => {
  if (node.nodeName !== 'A') {
    return;
  }
  const href = node.getAttribute('href') ?? '';
  if (!webAddress.test(href.trim())) {
    node.removeAttribute('href');
    node.removeAttribute('target');
    node.removeAttribute('rel');
    return;
  }
  node.setAttribute('target', '_blank');
  node.setAttribute('rel', 'noopener noreferrer');
});

/** `html` with every tag and attribute outside the editor's formatting removed. */
export function safeMessageHtml(html: string): string {
  if (html === '') {
    return '';
  }
  return purifier.sanitize(html, {
    ALLOWED_TAGS: allowedTags,
    ALLOWED_ATTR: allowedAttributes,
    ALLOWED_URI_REGEXP: webAddress,
    KEEP_CONTENT: true,
  });
}

/**
 * A list row's preview: the message's formatting without its links (the row itself opens the chat,
 * and a link inside it would be a control within a control).
 */
export function safePreviewHtml(html: string): string {
  if (html === '') {
    return '';
  }
  return purifier.sanitize(html, {
    ALLOWED_TAGS: allowedTags.filter((tag) => tag !== 'a' && tag !== 'div' && tag !== 'p'),
    ALLOWED_ATTR: [],
    KEEP_CONTENT: true,
  });
}

/** The visible text of an HTML fragment, blank when it holds nothing but spaces and breaks. */
export function plainText(html: string): string {
  const template = document.createElement('template');
  template.innerHTML = safeMessageHtml(html);
  return (template.content.textContent ?? '').replace(/\u00a0/g, ' ').trim();
}
