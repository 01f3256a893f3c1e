// How the call screens write people: "@" + user name, with " (" + full name + ")" when known.
import type { CallPerson } from '@/core/calls';

export function personText(person: Pick<CallPerson, 'username' | 'fullname'>): string {
  return person.fullname ? `@${person.username} (${person.fullname})` : `@${person.username}`;
}

export function participantsText(people: readonly Pick<CallPerson, 'username' | 'fullname'>[]): string {
  return people.map(personText).join(', ');
}
