// The screens that exist, by route name. A route whose name is missing here shows the placeholder
// page (its route name and a back button).
import type { Component } from 'vue';

type ScreenLoader = () => Promise<Component | { default: Component }>;

export const screens: Record<string, ScreenLoader> = {
};
