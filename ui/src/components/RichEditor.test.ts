import { IonicVue } from '@ionic/vue';
import { mount } from '@vue/test-utils';
import { describe, expect, it, vi } from 'vitest';
import { createAppI18n } from '@/app/i18n';
import RichEditor from './RichEditor.vue';

function mountEditor(modelValue = '', props: { sendBlocked?: boolean; describedBy?: string } = {}) {
  return mount(RichEditor, { props: { modelValue, ...props }, global: { plugins: [IonicVue, createAppI18n()] } });
}

describe('rich editor', () => {
  it('sends on Enter, breaks the line on Shift+Enter, and waits while a character is being composed', async () => {
    const execCommand = vi.fn(() => true);
    document.execCommand = execCommand;
    const wrapper = mountEditor('hi');
    const text = wrapper.get('[data-testid="composer-editor"]');
    await text.trigger('keydown', { key: 'Enter', shiftKey: true });
    await text.trigger('keydown', { key: 'Enter', isComposing: true });
    expect(wrapper.emitted('send')).toBeUndefined();
    expect(execCommand.mock.calls).toEqual([['insertLineBreak']]);
    await text.trigger('keydown', { key: 'Enter' });
    expect(wrapper.emitted('send')).toHaveLength(1);
  });

  it('does not send on Enter while the text is denied, and marks it so for screen readers', async () => {
    const wrapper = mountEditor('idiot', { sendBlocked: true, describedBy: 'notice' });
    const text = wrapper.get('[data-testid="composer-editor"]');
    await text.trigger('keydown', { key: 'Enter' });
    expect(wrapper.emitted('send')).toBeUndefined();
    expect(text.attributes()).toMatchObject({ 'aria-invalid': 'true', 'aria-describedby': 'notice' });
    await wrapper.setProps({ sendBlocked: false });
    await text.trigger('keydown', { key: 'Enter' });
    expect(wrapper.emitted('send')).toHaveLength(1);
    expect(text.attributes('aria-invalid')).toBeUndefined();
  });

  it('shows a given text cleaned, and reports its content without paragraphs or line feeds', async () => {
    const wrapper = mountEditor('<b>hi</b><img src=x onerror="alert(1)">');
    const text = wrapper.get('[data-testid="composer-editor"]');
    expect(text.element.innerHTML).toBe('<b>hi</b>');
    text.element.innerHTML = '<p>one\n</p><p>two</p>';
    await text.trigger('input');
    expect(wrapper.emitted('update:modelValue')?.at(-1)).toEqual(['onetwo']);
  });

  it('shows the formatting buttons only in the expanded composer, and hides them when it collapses', async () => {
    const wrapper = mountEditor();
    expect(wrapper.find('[data-testid="composer-format-toggle"]').exists()).toBe(false);
    await wrapper.get('[data-testid="composer-expand"]').trigger('click');
    await wrapper.get('[data-testid="composer-format-toggle"]').trigger('click');
    expect(wrapper.findAll('[data-testid="editor-formats"] button').map((button) => button.attributes('aria-label'))).toEqual([
      'Undo',
      'Redo',
      'Bold',
      'Italic',
      'Underline',
      'Strike',
      'Remove format',
    ]);
    await wrapper.get('[data-testid="composer-expand"]').trigger('click');
    expect(wrapper.find('[data-testid="editor-formats"]').exists()).toBe(false);
  });
});
