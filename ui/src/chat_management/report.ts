// How the screens around one chat log a failed call: a cancelled request (the page was left) is not
// a failure; anything else goes to the debug log under the call's name.
import { debugLog } from '@/app/debugLog';
import { CoreError, isNoResult } from '@/core';

/** Logs `error` unless it only means the page was left; answers whether it was a real failure. */
export function reportFailure(error: unknown, label: string): boolean {
  if (isNoResult(error)) {
    return false;
  }
  debugLog(error instanceof Error ? error.message : error, label);
  return true;
}

/** The catalogue key of a failure the screens name (a secure chat's key step), else the generic one. */
export function failureText(error: unknown): string {
  if (error instanceof CoreError) {
    switch (error.message) {
      case 'a participant has no public key':
        return 'chatManagement.errors.noPublicKey';
      case 'no chat key':
        return 'chatManagement.errors.noChatKey';
      case 'name too long':
        return 'chatManagement.errors.nameTooLong';
      case 'description too long':
        return 'chatManagement.errors.descriptionTooLong';
      default:
        break;
    }
  }
  return 'chatManagement.errors.failed';
}
