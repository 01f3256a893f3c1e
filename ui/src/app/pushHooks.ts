// Where the push service plugs into the session's start and end. The push module replaces these
// when it is installed; until then they do nothing.
export const pushHooks = {
  signIn: async (_username: string): Promise<void> => {},
  signOut: async (): Promise<void> => {},
};
