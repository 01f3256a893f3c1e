import { IonicVue } from '@ionic/vue';
import { mount } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import en from '@/locales/en.json';
import { createAppI18n } from './i18n';
import Start from './Start.vue';

describe('Start page', () => {
  afterEach(() => {
    delete document.documentElement.dataset.pageReady;
  });

  it('shows the product name from the catalogue and marks the page ready once mounted', () => {
    expect(document.documentElement.dataset.pageReady).toBeUndefined();

    const wrapper = mount(Start, { global: { plugins: [IonicVue, createAppI18n()] } });

    expect(wrapper.get('[data-testid="product-name"]').text()).toBe(en.app.productName);
    expect(wrapper.text()).toContain(en.start.tagline);
    expect(document.documentElement.dataset.pageReady).toBe('Start');
    wrapper.unmount();
  });
});
