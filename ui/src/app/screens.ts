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
  Contacts: () => import('@/contacts/Contacts.vue'),
  ContactsSearch: () => import('@/contacts/ContactsSearch.vue'),
  GlobalUserSearch: () => import('@/contacts/GlobalUserSearch.vue'),
  User: () => import('@/contacts/User.vue'),
  BlockedUsers: () => import('@/contacts/BlockedUsers.vue'),
  BlockedUsersSearch: () => import('@/contacts/BlockedUsersSearch.vue'),
  Account: () => import('@/account/Account.vue'),
  AccountSettings: () => import('@/account/AccountSettings.vue'),
  AccountCustomization: () => import('@/account/AccountCustomization.vue'),
  Stats: () => import('@/account/Stats.vue'),
  DeleteAccount: () => import('@/account/DeleteAccount.vue'),
  AppSettings: () => import('@/settings/AppSettings.vue'),
  AboutApp: () => import('@/settings/AboutApp.vue'),
  ChatPolls: () => import('@/polls/ChatPolls.vue'),
  ChatSearch: () => import('@/chats/ChatSearch.vue'),
  Calls: () => import('@/calls/Calls.vue'),
  CallsSearch: () => import('@/calls/CallsSearch.vue'),
  Call: () => import('@/calls/Call.vue'),
};
