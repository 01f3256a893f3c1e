import type { RouteRecordRaw } from 'vue-router';
import Start from './Start.vue';

export const routes: RouteRecordRaw[] = [
  { path: '/', name: 'Start', component: Start },
  // Paths without a screen yet still open the app at its start page.
  { path: '/:pathMatch(.*)*', name: 'Unmatched', component: Start },
];
