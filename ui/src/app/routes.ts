import type { RouteRecordRaw } from 'vue-router';
import { redirects, routeEntries } from './routeTable';
import { screens } from './screens';

declare module 'vue-router' {
  interface RouteMeta {
    requiresAuth?: boolean;
  }
}

// Loaded with the first route that has no screen yet.
const RoutePlaceholder = () => import('@/components/RoutePlaceholder.vue');

export const routes: RouteRecordRaw[] = [
  ...redirects.map(({ path, redirect, requiresAuth }) => ({ path, redirect, meta: { requiresAuth } })),
  ...routeEntries.map(({ path, name, requiresAuth }) => ({
    path,
    name,
    component: screens[name] ?? RoutePlaceholder,
    meta: { requiresAuth },
  })),
  // An address the client does not know starts it from the beginning.
  { path: '/:pathMatch(.*)*', redirect: '/' },
];
