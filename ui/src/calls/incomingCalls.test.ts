import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeCore } from '@/core/fakeCore.testing';
import { followIncomingCalls } from './incomingCalls';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));

const went: string[] = [];
vi.mock('@/app/navigation', () => ({ navigate: (path: string) => went.push(path) }));

describe('incoming calls on the root screen', () => {
  beforeEach(() => {
    fakeCore.reset();
    went.length = 0;
    fakeCore.answers.set('calls.pathChanged', () => ({}));
  });

  it('tells the poll the current path and every later one, opens the ringing view of a call found, and stops', () => {
    let routeHandler: ((path: string) => void) | null = null;
    const stop = followIncomingCalls({
      current: () => '/chats',
      afterEach: (handler) => {
        routeHandler = handler;
        return () => (routeHandler = null);
      },
    });
    routeHandler!('/calls/call');
    fakeCore.emit({ type: 'calls.incoming', from: 'bob', crn: 'call_1_bob_x' });
    expect(fakeCore.callsOf('calls.pathChanged').map((call) => call.params)).toEqual([{ path: '/chats' }, { path: '/calls/call' }]);
    expect(went).toEqual(['/calls/call?from=bob&crn=call_1_bob_x']);
    stop();
    expect([routeHandler, fakeCore.listeners('calls.incoming')]).toEqual([null, 0]);
  });
});
