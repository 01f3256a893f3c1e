// Every route of the client: path, name and whether it needs a signed-in user. A static segment
// wins over a parameter at the same place (vue-router ranks them so), so `/chats/chat/create` is
// CreateChat, not Chat.
export interface RouteEntry {
  path: string;
  name: string;
  requiresAuth: boolean;
}

export interface RedirectEntry {
  path: string;
  redirect: string;
}

const open = (path: string, name: string): RouteEntry => ({ path, name, requiresAuth: false });
const auth = (path: string, name: string): RouteEntry => ({ path, name, requiresAuth: true });

/** Routes that only send elsewhere. Both count as routes; `/` is open, `/onboarding` is not. */
export const redirects: (RedirectEntry & { requiresAuth: boolean })[] = [
  { path: '/', redirect: '/splash', requiresAuth: false },
  { path: '/onboarding', redirect: '/onboarding/welcome', requiresAuth: true },
];

const chat = '/chats/chat/:chat_id';
const blog = '/blogs/blog/:blog_id';
const post = `${blog}/post/:post_id`;
const enterprise = '/account/enterprise/:enterprise_id';
const product = '/marketplace/products/product/:product_id';

export const routeEntries: RouteEntry[] = [
  // Entry
  open('/splash', 'Splash'),
  open('/login', 'Login'),
  open('/register', 'Register'),
  auth('/logout', 'Logout'),
  open('/out', 'Out'),
  // Onboarding
  auth('/onboarding/welcome', 'OnbWelcome'),
  auth('/onboarding/did', 'OnbDid'),
  auth('/onboarding/notifications', 'OnbNotifications'),
  auth('/onboarding/tags', 'OnbTags'),
  auth('/onboarding/events', 'OnbEvents'),
  auth('/onboarding/chats', 'OnbChats'),
  auth('/onboarding/blogs', 'OnbBlogs'),
  auth('/onboarding/key-backup', 'OnbSave-an-encryption-key-backup'),
  auth('/onboarding/congratulations', 'OnbCongratulations'),
  // Timeline
  auth('/timeline', 'Timeline'),
  auth('/timeline/custom', 'TagTimeline'),
  auth('/timeline/named', 'NamedTimelines'),
  auth('/timeline/named/create', 'CreateNamedTimeline'),
  auth('/timeline/named/:timeline_id/edit', 'EditNamedTimeline'),
  auth('/timeline/named/:timeline_id/delete', 'DeleteNamedTimeline'),
  auth('/timeline/named/search', 'SearchNamedTimeline'),
  auth('/timeline/tag-subscriptions', 'TagSubscriptions'),
  auth('/timeline/tag-subscriptions/search', 'TagSubscriptionsSearch'),
  auth('/timeline/categories/:categories_id', 'TimelineCategory'),
  // Events
  auth('/events', 'Events'),
  auth('/events/event/:event_id', 'EventDetails'),
  auth('/events/event/:event_id/participants', 'EventParticipants'),
  auth('/events/search/:event_type', 'EventsSearch'),
  auth('/events/event/create/:event_type', 'CreateEvent'),
  auth('/events/event/:event_id/edit', 'EditEvent'),
  auth('/events/event/:event_id/delete', 'DeleteEvent'),
  // Chats
  auth('/chats', 'Chats'),
  auth('/chats/search', 'ChatsSearch'),
  auth('/chats/chat/create', 'CreateChat'),
  auth(chat, 'Chat'),
  auth(`${chat}/statistic`, 'ChatStatistics'),
  auth(`${chat}/customization`, 'ChatCustomization'),
  auth(`${chat}/gallery`, 'ChatGallery'),
  auth(`${chat}/search`, 'ChatSearch'),
  auth(`${chat}/details`, 'ChatDetails'),
  auth(`${chat}/edit`, 'EditChat'),
  auth(`${chat}/participants`, 'ChatParticipants'),
  auth(`${chat}/polls`, 'ChatPolls'),
  auth(`${chat}/delete`, 'DeleteChat'),
  // Blogs
  auth('/blogs', 'Blogs'),
  auth('/blogs/search', 'BlogsSearch'),
  auth('/blogs/moments', 'Moments'),
  auth('/blogs/my-blogs', 'MyBlogs'),
  auth('/blogs/my-blogs/search', 'MyBlogsSearch'),
  auth('/blogs/following-list', 'FollowingList'),
  auth('/blogs/following-list/search', 'FollowingListSearch'),
  auth('/blogs/explore', 'ExploreBlogs'),
  auth('/blogs/explore/search', 'ExploreBlogsSearch'),
  auth('/blogs/blog/create', 'CreateBlog'),
  auth(blog, 'Blog'),
  auth(`${blog}/edit`, 'EditBlog'),
  auth(`${blog}/search`, 'BlogSearch'),
  auth(`${blog}/details`, 'BlogDetails'),
  auth(`${blog}/participants`, 'BlogParticipants'),
  auth(`${blog}/delete`, 'DeleteBlog'),
  auth(`${blog}/post/create`, 'CreatePost'),
  auth(post, 'BlogPost'),
  auth(`${post}/edit`, 'EditPost'),
  auth(`${post}/search`, 'PostSearch'),
  auth(`${post}/delete`, 'DeletePost'),
  auth('/blogs/categories', 'FeedCategories'),
  auth('/blogs/categories/search', 'FeedCategoriesSearch'),
  auth('/blogs/categories/create', 'CreateFeedCategory'),
  auth('/blogs/categories/:categories_id', 'BlogCategory'),
  auth('/blogs/categories/:category_id/edit', 'EditFeedCategory'),
  auth('/blogs/categories/:category_id/delete', 'DeleteFeedCategory'),
  // Calls
  auth('/calls', 'Calls'),
  auth('/calls/call', 'Call'),
  auth('/calls/search', 'CallsSearch'),
  // Account
  auth('/account', 'Account'),
  auth('/account/settings', 'AccountSettings'),
  auth('/account/customization', 'AccountCustomization'),
  auth('/account/stats', 'Stats'),
  auth('/account/session-management', 'SessionManagement'),
  auth('/account/key-backup-management', 'KeyBackupManagement'),
  auth('/account/delete', 'DeleteAccount'),
  auth('/account/digital-id', 'DigitalID'),
  auth('/account/digital-id/customization', 'DigitalIDCustomization'),
  auth('/account/premium', 'Premium'),
  auth('/account/wallet', 'Wallet'),
  auth('/account/wallet/transactions', 'WalletTransactions'),
  auth('/account/files', 'Files'),
  auth('/account/files/search', 'FilesSearch'),
  auth('/account/bookmarks', 'Bookmarks'),
  auth('/account/contacts', 'Contacts'),
  auth('/account/contacts/search', 'ContactsSearch'),
  auth('/account/contacts/search/global', 'GlobalUserSearch'),
  auth('/account/blocked-users', 'BlockedUsers'),
  auth('/account/blocked-users/search', 'BlockedUsersSearch'),
  auth('/account/hidden-specialists', 'HiddenSpecialists'),
  auth('/account/specialist', 'Specialist'),
  auth('/account/specialist/create', 'CreateSpecialist'),
  auth('/account/specialist/edit', 'EditSpecialist'),
  auth('/account/specialist/delete', 'DeleteSpecialist'),
  auth('/account/enterprise', 'Enterprise'),
  auth('/account/enterprise/search', 'EnterpriseSearch'),
  auth('/account/enterprise/create', 'CreateEnterprise'),
  auth('/account/enterprise/test', 'EnterpriseTest'),
  auth(enterprise, 'EnterpriseDetails'),
  auth(`${enterprise}/requests`, 'EnterpriseRequests'),
  auth(`${enterprise}/edit`, 'EditEnterprise'),
  auth(`${enterprise}/participants`, 'EnterpriseParticipants'),
  auth(`${enterprise}/delete`, 'DeleteEnterprise'),
  // Marketplace
  auth('/marketplace/specialists', 'SpecialistsCategory'),
  auth('/marketplace/specialists/:category', 'Specialists'),
  auth('/marketplace/specialists/search', 'SpecialistsCategorySearch'),
  auth('/marketplace/products', 'Products'),
  auth('/marketplace/products/search', 'ProductsSearch'),
  auth('/marketplace/products/product/create', 'CreateProduct'),
  auth(product, 'Product'),
  auth(`${product}/edit`, 'EditProduct'),
  auth(`${product}/delete`, 'DeleteProduct'),
  // Other
  auth('/notifications', 'Notifications'),
  auth('/settings', 'AppSettings'),
  auth('/feedback', 'Feedback'),
  auth('/about', 'AboutApp'),
  auth('/scan-qr', 'ScanQR'),
  auth('/user/:username', 'User'),
  auth('/user/:username/specialist', 'UserSpecialist'),
  auth('/test', 'Test'),
];
