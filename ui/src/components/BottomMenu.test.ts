import { IonicVue } from '@ionic/vue';
import { createMemoryHistory } from '@ionic/vue-router';
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { eventBus } from '@/app/eventBus';
import { createAppI18n } from '@/app/i18n';
import { activeBottomMenuSectionStore, menuEmitter, menusView } from '@/app/menuState';
import * as navigation from '@/app/navigation';
import { createAppRouter } from '@/app/router';
import BottomMenu from './BottomMenu.vue';

const settings: Record<string, unknown> = {};
vi.mock('@/core', () => ({
  core: {
    call: vi.fn(async (method: string, params: { key?: string }) => {
      if (method === 'settings.get') {
        return { value: settings[params.key ?? ''] ?? null };
      }
      if (method === 'menus.start') {
        return { handle: 1, state: {} };
      }
      return {};
    }),
    on: vi.fn(() => () => {}),
  },
}));

async function mountAt(path: string) {
  const router = createAppRouter(createMemoryHistory());
  await router.push(path);
  await router.isReady();
  const wrapper = mount(BottomMenu, { global: { plugins: [IonicVue, router, createAppI18n()] } });
  await flushPromises();
  return wrapper;
}

describe('bottom menu', () => {
  let navigate: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    navigate = vi.spyOn(navigation, 'navigate').mockImplementation(() => {});
    menusView.menus = {
      ...menusView.menus,
      newerVersion: false,
      momentsAvailable: false,
      menuBadge: null,
      badges: { events: 2, chats: null, blogs: null, calls: 7, blogsMoments: 3 },
    };
    for (const key of Object.keys(settings)) delete settings[key];
  });

  afterEach(() => {
    navigate.mockRestore();
    activeBottomMenuSectionStore.currentSection = '';
  });

  it('shows a badge only for counters that are neither 0 nor empty', async () => {
    const wrapper = await mountAt('/events');
    const badge = (key: string) => wrapper.find(`[data-testid="bottom-menu-${key}"] ion-badge`);
    expect(badge('events').text()).toBe('2');
    expect(badge('chats').exists()).toBe(false);
    expect(badge('blogs').exists()).toBe(false);
    expect(badge('calls').text()).toBe('7');
    expect(wrapper.find('[data-testid="bottom-menu-menu-badge"]').exists()).toBe(false);
    menusView.menus = { ...menusView.menus, menuBadge: 5 };
    await flushPromises();
    expect(wrapper.get('[data-testid="bottom-menu-menu-badge"]').text()).toBe('5');
  });

  it('pressing Timeline on /timeline scrolls to top; elsewhere it navigates and records the section', async () => {
    const scrolled: string[] = [];
    const stop = menuEmitter.onScrollToTop((path) => scrolled.push(path));
    const onTimeline = await mountAt('/timeline');
    await onTimeline.get('[data-testid="bottom-menu-timeline"]').trigger('click');
    expect(scrolled).toEqual(['/timeline']);
    expect(navigate).not.toHaveBeenCalled();

    const elsewhere = await mountAt('/timeline/custom');
    await elsewhere.get('[data-testid="bottom-menu-timeline"]').trigger('click');
    expect(navigate).toHaveBeenCalledWith('/timeline', 'forward', 'push');
    expect(activeBottomMenuSectionStore.currentSection).toBe('/timeline');
    expect(scrolled).toEqual(['/timeline']);
    stop();
  });

  it('shows Moments only when the setting is on and moments exist, and follows the eventBus', async () => {
    settings.stored_settings_replaceMomentsWithBlogs = true;
    const wrapper = await mountAt('/chats');
    expect(wrapper.find('[data-testid="bottom-menu-blogs"]').exists()).toBe(true);
    menusView.menus = { ...menusView.menus, momentsAvailable: true };
    await flushPromises();
    expect(wrapper.find('[data-testid="bottom-menu-moments"]').exists()).toBe(true);

    eventBus.$emit('updatereplaceCallsWithContactsValue', true);
    await flushPromises();
    expect(wrapper.find('[data-testid="bottom-menu-contacts"]').exists()).toBe(true);
    wrapper.unmount();
    expect(eventBus.events.has('updatereplaceCallsWithContactsValue')).toBe(false);
    expect(eventBus.events.has('updatereplaceMomentsWithBlogsValue')).toBe(false);
  });

  it.each([
    ['/timeline', 'timeline'],
    ['/events', 'events'],
    ['/blogs', 'blogs'],
    ['/timeline/custom', null],
  ])('on %s marks only %s as the current entry; every entry is a link or a button', async (path, current) => {
    const wrapper = await mountAt(path);
    const marked = wrapper.findAll('[aria-current="page"]').map((entry) => entry.attributes('data-testid'));
    expect(marked).toEqual(current ? [`bottom-menu-${current}`] : []);
    const menu = wrapper.get('[data-testid="bottom-menu-menu"]');
    expect(menu.element.tagName).toBe('BUTTON');
    expect(menu.attributes('aria-current')).toBeUndefined();
    const links = wrapper.findAll('a.bottom-menu__entry');
    expect(links.map((link) => link.attributes('href'))).toEqual(['/timeline', '/events', '/chats', '/blogs', '/calls']);
    expect(wrapper.findAll('[role="tab"]')).toHaveLength(0);
  });
});
