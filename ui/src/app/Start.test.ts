import { IonicVue } from '@ionic/vue';
import { mount } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { englishText } from './catalogues';
import { coreInfo } from './coreInfo';
import { createAppI18n } from './i18n';
import Start from './Start.vue';

describe('Start page', () => {
  afterEach(() => {
    delete document.documentElement.dataset.pageReady;
    coreInfo.value = null;
  });

  it('shows the product name from the catalogue and marks the page ready once mounted', () => {
    expect(document.documentElement.dataset.pageReady).toBeUndefined();

    const wrapper = mount(Start, { global: { plugins: [IonicVue, createAppI18n()] } });

    expect(wrapper.get('[data-testid="product-name"]').text()).toBe(englishText('app.productName'));
    expect(wrapper.text()).toContain(englishText('start.tagline'));
    expect(document.documentElement.dataset.pageReady).toBe('Start');
    wrapper.unmount();
  });

  it('shows the version the core reported, once it has', async () => {
    const wrapper = mount(Start, { global: { plugins: [IonicVue, createAppI18n()] } });
    expect(wrapper.find('[data-testid="core-version"]').exists()).toBe(false);

    coreInfo.value = { version: '2.10.7', productionBuild: false };
    await wrapper.vm.$nextTick();

    expect(wrapper.get('[data-testid="core-version"]').text()).toBe('Version 2.10.7');
    wrapper.unmount();
  });
});
