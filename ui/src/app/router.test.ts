import { IonicVue } from '@ionic/vue';
import { createMemoryHistory } from '@ionic/vue-router';
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { englishText } from './catalogues';
import App from './App.vue';
import { createAppI18n } from './i18n';
import { createAppRouter } from './router';
import Start from './Start.vue';

describe('router', () => {
  afterEach(() => {
    delete document.documentElement.dataset.pageReady;
  });

  it.each(['/', '/chats/chat/42', '/no/such/screen?x=1'])('opens the start page for %s', (path) => {
    const route = createAppRouter(createMemoryHistory()).resolve(path);

    expect(route.matched).toHaveLength(1);
    expect(route.matched[0]?.components?.default).toBe(Start);
  });

  it('renders the start page inside the app shell for a path the host opens', async () => {
    const router = createAppRouter(createMemoryHistory());
    await router.push('/chats/chat/42');
    await router.isReady();

    const wrapper = mount(App, {
      attachTo: document.body,
      global: { plugins: [IonicVue, router, createAppI18n()] },
    });
    await flushPromises();

    expect(router.currentRoute.value.fullPath).toBe('/chats/chat/42');
    expect(wrapper.get('[data-testid="product-name"]').text()).toBe(englishText('app.productName'));
    expect(document.documentElement.dataset.pageReady).toBe('Start');
    wrapper.unmount();
  });
});
