import { createMemoryHistory } from '@ionic/vue-router';
import { describe, expect, it } from 'vitest';
import RoutePlaceholder from '@/components/RoutePlaceholder.vue';
import { createAppRouter } from './router';
import { redirects, routeEntries } from './routeTable';

const router = createAppRouter(createMemoryHistory());

describe('route table', () => {
  it('holds 127 routes of which exactly the entry routes are open', () => {
    expect(routeEntries.length + redirects.length).toBe(127);
    const open = [...redirects, ...routeEntries].filter((route) => !route.requiresAuth).map((route) => route.path);
    expect(open.sort()).toEqual(['/', '/login', '/out', '/register', '/splash']);
    expect(new Set(routeEntries.map((route) => route.name)).size).toBe(routeEntries.length);
  });

  it.each([
    ['/chats/chat/create', 'CreateChat'],
    ['/chats/chat/12', 'Chat'],
    ['/chats/chat/12/details', 'ChatDetails'],
    ['/timeline/named/search', 'SearchNamedTimeline'],
    ['/timeline/named/4/edit', 'EditNamedTimeline'],
    ['/marketplace/specialists/search', 'SpecialistsCategorySearch'],
    ['/marketplace/specialists/plumbers', 'Specialists'],
    ['/blogs/categories/create', 'CreateFeedCategory'],
    ['/blogs/categories/9', 'BlogCategory'],
    ['/blogs/blog/create', 'CreateBlog'],
    ['/blogs/blog/3/post/create', 'CreatePost'],
    ['/blogs/blog/3/post/8', 'BlogPost'],
    ['/events/event/create/public', 'CreateEvent'],
    ['/account/enterprise/test', 'EnterpriseTest'],
    ['/account/enterprise/5', 'EnterpriseDetails'],
    ['/marketplace/products/product/create', 'CreateProduct'],
    ['/calls/call?from=a&crn=x', 'Call'],
    ['/user/alice/specialist', 'UserSpecialist'],
  ])('resolves %s to %s', (path, name) => {
    expect(router.resolve(path).name).toBe(name);
  });

  it.each([
    ['/', '/splash'],
    ['/onboarding', '/onboarding/welcome'],
    ['/no/such/screen', '/splash'],
  ])('redirects %s to %s', async (path, target) => {
    const memory = createAppRouter(createMemoryHistory());
    await memory.push(path);
    expect(memory.currentRoute.value.path).toBe(target);
  });

  it('shows the placeholder for a route without a screen and a screen where one exists', async () => {
    // Both the placeholder and most screens load with their route.
    const shown = async (path: string) => {
      const component = router.resolve(path).matched[0]?.components?.default;
      return typeof component === 'function' ? ((await (component as () => Promise<{ default: unknown }>)()).default ?? component) : component;
    };
    expect(await shown('/account/wallet')).toBe(RoutePlaceholder);
    expect(await shown('/splash')).not.toBe(RoutePlaceholder);
    expect(await shown('/login')).not.toBe(RoutePlaceholder);
    expect(router.resolve('/timeline').meta.requiresAuth).toBe(true);
    expect(router.resolve('/login').meta.requiresAuth).toBe(false);
  });
});
