import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { DialogFrame, type DialogFrameProps } from './DialogFrame';

type Frame = Pick<DialogFrameProps, 'dismissOn' | 'keepClicksInside'>;

function renderFrame(frame: Frame) {
  const onDismiss = vi.fn();
  const onAncestorClick = vi.fn();
  render(
    <div onClick={onAncestorClick}>
      <DialogFrame
        label="Pick one"
        testId="box"
        className="w-96"
        layerClassName="z-50 items-center"
        layerTestId="layer"
        onDismiss={onDismiss}
        {...frame}
      >
        <button type="button">Inside</button>
      </DialogFrame>
    </div>,
  );
  return { onDismiss, onAncestorClick, layer: screen.getByTestId('layer'), inside: screen.getByText('Inside') };
}

describe('DialogFrame', () => {
  afterEach(cleanup);

  it('names the box, marks only what it is asked to, and keeps the layer classes of the dialog', () => {
    render(
      <DialogFrame className="w-96" layerClassName="z-[70] items-start pt-32" dismissOn="press" onDismiss={() => {}}>
        text
      </DialogFrame>,
    );
    const box = screen.getByRole('dialog');
    expect(box.getAttribute('aria-label')).toBeNull();
    expect(box.className).toBe('w-96');
    expect(box.parentElement!.getAttribute('role')).toBeNull();
    expect(box.parentElement!.className).toBe('fixed inset-0 flex justify-center bg-black/30 z-[70] items-start pt-32');
    cleanup();
    render(
      <DialogFrame
        label="Pick one"
        className="w-96"
        layerClassName="z-50"
        layerRole="presentation"
        dismissOn="click"
        onDismiss={() => {}}
      >
        text
      </DialogFrame>,
    );
    expect(screen.getByRole('dialog', { name: 'Pick one' }).parentElement!.getAttribute('role')).toBe('presentation');
  });

  // [frame, press on the layer, click on the layer, press or click inside, inside click reaches the ancestors]
  it.each<[Frame, number, number, number, boolean]>([
    [{ dismissOn: 'click' }, 0, 1, 0, true],
    [{ dismissOn: 'click', keepClicksInside: true }, 0, 1, 0, false],
    [{ dismissOn: 'press' }, 1, 0, 0, true],
  ])(
    '%j: dismissed by a press %i, a click %i, from inside %i times',
    (frame, byPress, byClick, fromInside, bubbles) => {
      const { onDismiss, onAncestorClick, layer, inside } = renderFrame(frame);
      fireEvent.mouseDown(inside);
      fireEvent.click(inside);
      expect(onDismiss).toHaveBeenCalledTimes(fromInside);
      expect(onAncestorClick).toHaveBeenCalledTimes(bubbles ? 1 : 0);
      fireEvent.mouseDown(layer);
      expect(onDismiss).toHaveBeenCalledTimes(byPress);
      onDismiss.mockClear();
      fireEvent.click(layer);
      expect(onDismiss).toHaveBeenCalledTimes(byClick);
    },
  );

  it.each<Frame>([{ dismissOn: 'click' }, { dismissOn: 'press' }])(
    '%j: a press inside released on the layer (text dragged out of a field) leaves it open',
    (frame) => {
      const { onDismiss, layer, inside } = renderFrame(frame);
      fireEvent.mouseDown(inside);
      fireEvent.mouseUp(layer);
      // The browser sends the click to the element both ends share: the layer.
      fireEvent.click(layer);
      expect(onDismiss).not.toHaveBeenCalled();
    },
  );

  it('adds no Escape of its own', () => {
    const { onDismiss, inside } = renderFrame({ dismissOn: 'click' });
    fireEvent.keyDown(inside, { key: 'Escape' });
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(onDismiss).not.toHaveBeenCalled();
  });
});
