// The screens that exist, by route name. A route whose name is missing here shows the placeholder
// page (its route name and a back button).
import type { Component } from 'vue';
import Splash from './Splash.vue';

type ScreenLoader = Component | (() => Promise<Component | { default: Component }>);

export const screens: Record<string, ScreenLoader> = {
  Splash,
  Logout: () => import('./Logout.vue'),
  Out: () => import('./Out.vue'),
  Test: () => import('./Test.vue'),
  OnbWelcome: () => import('@/onboarding/OnbWelcome.vue'),
  OnbDid: () => import('@/onboarding/OnbDid.vue'),
  OnbNotifications: () => import('@/onboarding/OnbNotifications.vue'),
  OnbTags: () => import('@/onboarding/OnbTags.vue'),
  OnbEvents: () => import('@/onboarding/OnbEvents.vue'),
  OnbChats: () => import('@/onboarding/OnbChats.vue'),
  OnbBlogs: () => import('@/onboarding/OnbBlogs.vue'),
  'OnbSave-an-encryption-key-backup': () => import('@/onboarding/OnbSave-an-encryption-key-backup.vue'),
  OnbCongratulations: () => import('@/onboarding/OnbCongratulations.vue'),
  KeyBackupManagement: () => import('@/account/KeyBackupManagement.vue'),
  Login: () => import('@/account/Login.vue'),
  Register: () => import('@/account/Register.vue'),
  ScanQR: () => import('@/account/ScanQR.vue'),
  SessionManagement: () => import('@/account/SessionManagement.vue'),
  Chats: () => import('@/chats/Chats.vue'),
  ChatsSearch: () => import('@/chats/ChatsSearch.vue'),
  Chat: () => import('@/chats/Chat.vue'),
  ChatSearch: () => import('@/chats/ChatSearch.vue'),
};
