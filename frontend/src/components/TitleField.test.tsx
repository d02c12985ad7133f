import { afterEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { TitleField } from './TitleField';

function Titled({ initial, onEnter }: { initial: string; onEnter?: () => void }) {
  const [title, setTitle] = useState(initial);
  return (
    <>
      <TitleField
        value={title}
        placeholder="Untitled"
        className="text-4xl"
        testId="title"
        onChange={setTitle}
        onEnter={onEnter}
      />
      <output data-testid="saved">{title}</output>
    </>
  );
}

const field = () => screen.getByTestId('title') as HTMLTextAreaElement;
const saved = () => screen.getByTestId('saved').textContent;

describe('TitleField', () => {
  afterEach(cleanup);

  it.each([
    ['a break pasted into the middle', 'Plan\nfor May', 'Plan for May'],
    ['several breaks and a trailing one', 'a\nb\n\nc\n', 'a b  c '],
    ['text without breaks', 'Plain title', 'Plain title'],
  ])('turns %s into spaces where they stood', (_, typed, kept) => {
    render(<Titled initial="" />);
    fireEvent.change(field(), { target: { value: typed } });
    expect(saved()).toBe(kept);
    expect(field().value).toBe(kept);
  });

  it('keeps the caret where the paste left it when a break is replaced', () => {
    render(<Titled initial="" />);
    const el = field();
    // As a paste does: the text changes under React, the caret after what came in.
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(el, 'one\ntwo three');
    el.setSelectionRange(7, 7);
    fireEvent.change(el);
    expect(el.value).toBe('one two three');
    expect([el.selectionStart, el.selectionEnd]).toEqual([7, 7]);
  });

  it('gives Enter to the caller and writes no line into the title', () => {
    const onEnter = vi.fn();
    render(<Titled initial="Roadmap" onEnter={onEnter} />);
    const enter = fireEvent.keyDown(field(), { key: 'Enter' });
    expect(enter).toBe(false); // default prevented
    expect(onEnter).toHaveBeenCalledTimes(1);
    expect(saved()).toBe('Roadmap');
  });

  it('leaves Enter to an input method while it composes', () => {
    const onEnter = vi.fn();
    render(<Titled initial="" onEnter={onEnter} />);
    const enter = fireEvent.keyDown(field(), { key: 'Enter', isComposing: true });
    expect(enter).toBe(true);
    expect(onEnter).not.toHaveBeenCalled();
  });

  it('is one line high before any text, wraps instead of scrolling, and grows with the text', () => {
    render(<Titled initial="" />);
    const el = field();
    expect(el.rows).toBe(1);
    expect(el.className).toMatch(/overflow-hidden/);
    expect(el.className).toMatch(/\[overflow-wrap:anywhere\]/);
    // jsdom lays nothing out: the fit reads the text's height from scrollHeight.
    Object.defineProperty(el, 'scrollHeight', { configurable: true, get: () => 120 });
    fireEvent.change(el, { target: { value: 'A title long enough for three lines' } });
    expect(el.style.height).toBe('120px');
  });
});
