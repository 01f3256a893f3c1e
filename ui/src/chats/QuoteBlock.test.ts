// Quotes and forwards carry other people's texts: they are drawn through the same allow-list as
// every message, so scripts, javascript: and data: links and styles never reach the page.
import { mount } from '@vue/test-utils';
import { describe, expect, it } from 'vitest';
import { createAppI18n } from '@/app/i18n';
import QuoteBlock from './QuoteBlock.vue';

const hostile =
  '<p style="position:fixed;inset:0">hi <a href="javascript:alert(1)">a</a> <a href="data:text/html,x">b</a> <a href="https://ok.example" style="color:red">c</a></p><style>*{display:none}</style>';

describe('quote and forward', () => {
  it.each([
    ['quote', { quote: { author: '@ann', content: { text: hostile } } }, 'quote-text'],
    ['forward', { forward: { chat: { author: 'ann', chat: 5, message_id: 9, chat_name: 'Plans', content: { text: hostile } } } }, 'forward-text'],
  ])('a %s keeps only http links and no styles', (_, props, testid) => {
    const wrapper = mount(QuoteBlock, { props, global: { plugins: [createAppI18n()] } });
    const text = wrapper.get(`[data-testid="${testid}"]`).element;
    expect(text.querySelectorAll('[style], style, script').length).toBe(0);
    expect([...text.querySelectorAll('a[href]')].map((link) => link.getAttribute('href'))).toEqual(['https://ok.example']);
    expect(text.textContent).toContain('hi');
  });

  it('names a forward\'s source chat and original author', () => {
    const wrapper = mount(QuoteBlock, {
      props: { forward: { chat: { author: 'ann', chat: 5, message_id: 9, chat_name: 'Plans', content: { text: 'x' } } } },
      global: { plugins: [createAppI18n()] },
    });
    expect(wrapper.get('[data-testid="message-forward"]').text()).toContain('Plans');
    expect(wrapper.get('[data-testid="message-forward"]').text()).toContain('@ann');
  });
});
