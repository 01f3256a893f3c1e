// A poll in its bubble: choosing and unchoosing options, the vote button's states, the whole vote
// sent once, the choices of other polls cleared by a vote and kept by a failed one, the sending
// mark cleared on every path, and the bars once the user has voted.
import { IonicVue } from '@ionic/vue';
import { flushPromises, mount } from '@vue/test-utils';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppI18n } from '@/app/i18n';
import { CoreError } from '@/core';
import { fakeCore } from '@/core/fakeCore.testing';
import type { PollView, VoteOutcome } from '@/core/polls';
import { showToast } from '@/components/toasts';
import PollCard from './PollCard.vue';
import { chosenOf, resetVoting, toggleOption, voting } from './pollVoting';

vi.mock('@/core', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/core')>()),
  core: (await import('@/core/fakeCore.testing')).fakeCore.core,
}));
vi.mock('@/components/toasts', () => ({ showToast: vi.fn(async () => {}) }));

function poll(fields: Partial<PollView> = {}): PollView {
  return {
    pollId: '4',
    question: 'When?',
    description: '',
    anonymous: false,
    multipleChoice: false,
    voted: false,
    options: [
      { optionId: '10', name: 'Sat', share: 0, count: 0, chosen: false },
      { optionId: '11', name: 'Sun', share: 0, count: 0, chosen: false },
    ],
    ...fields,
  };
}

function mountCard(shown: PollView) {
  return mount(PollCard, {
    props: { chatId: '7', messageId: 30, poll: shown },
    global: { plugins: [IonicVue, createAppI18n()] },
    attachTo: document.body,
  });
}

describe('poll choices', () => {
  beforeEach(resetVoting);

  it.each([
    ['single: another option replaces the first', false, ['10', '11'], ['11']],
    ['single: the chosen option again clears it', false, ['10', '10'], []],
    ['multiple: options add up', true, ['10', '11'], ['10', '11']],
    ['multiple: an option again is taken off', true, ['10', '11', '10'], ['11']],
  ])('%s', (_name, multipleChoice, clicks, expected) => {
    const shown = poll({ multipleChoice });
    for (const optionId of clicks) {
      toggleOption(shown, optionId);
    }
    expect(chosenOf('4')).toEqual(expected);
  });
});

describe('poll card', () => {
  beforeEach(() => {
    fakeCore.reset();
    resetVoting();
    vi.mocked(showToast).mockClear();
  });
  afterEach(() => {
    document.body.innerHTML = '';
  });

  it('enables Vote only while something is chosen, and sends the choice once', async () => {
    let answer: (outcome: VoteOutcome) => void = () => {};
    fakeCore.answers.set('polls.vote', () => new Promise<VoteOutcome>((resolve) => (answer = resolve)));
    const card = mountCard(poll());
    const vote = () => card.get('[data-testid="poll-vote"]');
    expect(vote().attributes('disabled')).toBeDefined();

    const options = card.findAll('[data-testid="poll-option"]');
    expect(options.map((option) => option.attributes('type'))).toEqual(['radio', 'radio']);
    await options[0].trigger('click');
    expect(vote().attributes('disabled')).toBeUndefined();
    await options[0].trigger('click');
    expect(vote().attributes('disabled')).toBeDefined();

    await options[1].trigger('click');
    toggleOption(poll({ pollId: '5' }), '20'); // a choice pending in another poll
    await card.get('form').trigger('submit');
    await card.get('form').trigger('submit'); // a second press while sending sends nothing
    expect(vote().attributes('disabled')).toBeDefined();
    expect(vote().attributes('aria-busy')).toBe('true');
    answer({ outcome: 'voted', counted: ['Sun'] });
    await flushPromises();

    const votes = fakeCore.calls.filter((call) => call.method === 'polls.vote');
    expect(votes.map((call) => call.params)).toEqual([{ chatId: '7', messageId: 30, pollId: '4', optionIds: ['11'] }]);
    expect(voting.chosen).toEqual({});
    expect(voting.sending).toEqual({});
  });

  it('keeps the choices of a failed vote, clears its sending mark and says so', async () => {
    fakeCore.answers.set('polls.vote', () => {
      throw new CoreError(-32000, 'service unavailable', 503);
    });
    const card = mountCard(poll({ multipleChoice: true }));
    const options = card.findAll('[data-testid="poll-option"]');
    expect(options[0].attributes('type')).toBe('checkbox');
    await options[0].trigger('click');
    await options[1].trigger('click');
    await card.get('form').trigger('submit');
    await flushPromises();

    expect(chosenOf('4')).toEqual(['10', '11']);
    expect(voting.sending).toEqual({});
    expect(card.get('[data-testid="poll-vote"]').attributes('disabled')).toBeUndefined();
    expect(showToast).toHaveBeenCalledWith('Your vote was not counted. Please try again.');
  });

  it('names the options that counted when a multiple choice went through only in part', async () => {
    fakeCore.answers.set('polls.vote', (): VoteOutcome => ({ outcome: 'partlyCounted', counted: ['Sat'] }));
    const card = mountCard(poll({ multipleChoice: true }));
    for (const option of card.findAll('[data-testid="poll-option"]')) {
      await option.trigger('click');
    }
    await card.get('form').trigger('submit');
    await flushPromises();
    expect(showToast).toHaveBeenCalledWith('Your vote was sent only in part. Counted: Sat');
  });

  it('shows the bars and counts once the user has voted', () => {
    const card = mountCard(
      poll({
        anonymous: true,
        voted: true,
        options: [
          { optionId: '10', name: 'Sat', share: 0.75, count: 3, chosen: true },
          { optionId: '11', name: 'Sun', share: 0.25, count: 1, chosen: false },
        ],
      }),
    );
    expect(card.find('form').exists()).toBe(false);
    expect(card.get('[data-testid="poll-anonymous"]').text()).toBe('Anonymous poll');
    const meters = card.findAll('[role="meter"]');
    expect(meters.map((meter) => meter.attributes('aria-valuenow'))).toEqual(['75', '25']);
    expect(card.findAll('[data-testid="poll-count"]').map((count) => count.text())).toEqual(['Votes: 3', 'Votes: 1']);
  });
});
